#include "contacts/transfer/xml_tokens.h"

#include <cstdlib>

#include "platform/codec.h"

namespace vedra::transfer {
namespace {

std::string LocalName(std::string_view qualified) {
  const std::size_t colon = qualified.find(':');
  return std::string(colon == std::string_view::npos ? qualified : qualified.substr(colon + 1));
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A character reference to U+0000 is no character either.
void AppendCharacter(std::string& out, unsigned long cp) {
  if (cp == 0 || cp > 0x10FFFF)
    out += '?';
  else
    AppendUtf8(out, static_cast<std::uint32_t>(cp));
}

}  // namespace

std::string DecodeXmlText(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '&') {
      out += raw[i];
      continue;
    }
    const std::size_t semi = raw.find(';', i);
    if (semi == std::string_view::npos || semi - i > 12) {
      out += '&';
      continue;
    }
    const std::string_view entity = raw.substr(i + 1, semi - i - 1);
    if (entity == "lt") {
      out += '<';
    } else if (entity == "gt") {
      out += '>';
    } else if (entity == "amp") {
      out += '&';
    } else if (entity == "quot") {
      out += '"';
    } else if (entity == "apos") {
      out += '\'';
    } else if (entity.size() > 1 && entity[0] == '#') {
      const bool hex = entity[1] == 'x' || entity[1] == 'X';
      const std::string digits(entity.substr(hex ? 2 : 1));
      char* end = nullptr;
      const unsigned long cp = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
      if (digits.empty() || *end != '\0') {
        out += '&';
        continue;
      }
      AppendCharacter(out, cp);
    } else {
      out += '&';
      continue;
    }
    i = semi;
  }
  return out;
}

std::string XmlTokens::Attribute(std::string_view name) const {
  for (const auto& [key, value] : attributes_)
    if (key == name) return value;
  return {};
}

bool XmlTokens::ReadStartTag() {
  // at_ is just past "<".
  std::size_t i = at_;
  while (i < xml_.size() && !IsSpace(xml_[i]) && xml_[i] != '>' && xml_[i] != '/') ++i;
  if (i == at_ || i >= xml_.size()) return false;
  name_ = LocalName(xml_.substr(at_, i - at_));
  attributes_.clear();
  selfClosing_ = false;
  for (;;) {
    while (i < xml_.size() && IsSpace(xml_[i])) ++i;
    if (i >= xml_.size()) return false;
    if (xml_[i] == '>') {
      at_ = i + 1;
      return true;
    }
    if (xml_[i] == '/') {
      if (i + 1 >= xml_.size() || xml_[i + 1] != '>') return false;
      selfClosing_ = true;
      at_ = i + 2;
      return true;
    }
    const std::size_t keyStart = i;
    while (i < xml_.size() && xml_[i] != '=' && !IsSpace(xml_[i]) && xml_[i] != '>') ++i;
    const std::string key = LocalName(xml_.substr(keyStart, i - keyStart));
    while (i < xml_.size() && IsSpace(xml_[i])) ++i;
    if (i >= xml_.size() || xml_[i] != '=') return false;
    ++i;
    while (i < xml_.size() && IsSpace(xml_[i])) ++i;
    if (i >= xml_.size() || (xml_[i] != '"' && xml_[i] != '\'')) return false;
    const char quote = xml_[i];
    const std::size_t close = xml_.find(quote, i + 1);
    if (close == std::string_view::npos) return false;
    if (attributes_.size() < 64)
      attributes_.emplace_back(key, DecodeXmlText(xml_.substr(i + 1, close - i - 1)));
    i = close + 1;
  }
}

XmlTokens::Kind XmlTokens::Next() {
  if (pendingEnd_) {
    pendingEnd_ = false;
    return Kind::End;
  }
  for (;;) {
    if (at_ >= xml_.size()) return Kind::Done;
    if (xml_[at_] != '<') {
      std::size_t lt = xml_.find('<', at_);
      if (lt == std::string_view::npos) lt = xml_.size();
      text_ = DecodeXmlText(xml_.substr(at_, lt - at_));
      at_ = lt;
      return Kind::Text;
    }
    const std::string_view rest = xml_.substr(at_);
    if (rest.starts_with("<?")) {
      const std::size_t end = xml_.find("?>", at_);
      if (end == std::string_view::npos) return Kind::Error;
      at_ = end + 2;
    } else if (rest.starts_with("<!--")) {
      const std::size_t end = xml_.find("-->", at_);
      if (end == std::string_view::npos) return Kind::Error;
      at_ = end + 3;
    } else if (rest.starts_with("<![CDATA[")) {
      const std::size_t end = xml_.find("]]>", at_);
      if (end == std::string_view::npos) return Kind::Error;
      text_ = std::string(xml_.substr(at_ + 9, end - at_ - 9));
      at_ = end + 3;
      return Kind::Text;
    } else if (rest.starts_with("<!")) {
      return Kind::Error;  // a document type declaration: nothing a workbook part needs
    } else if (rest.starts_with("</")) {
      const std::size_t end = xml_.find('>', at_);
      if (end == std::string_view::npos) return Kind::Error;
      std::string_view n = xml_.substr(at_ + 2, end - at_ - 2);
      while (!n.empty() && IsSpace(n.back())) n.remove_suffix(1);
      name_ = LocalName(n);
      at_ = end + 1;
      return Kind::End;
    } else {
      ++at_;
      if (!ReadStartTag()) return Kind::Error;
      pendingEnd_ = selfClosing_;
      return Kind::Start;
    }
  }
}

}  // namespace vedra::transfer
