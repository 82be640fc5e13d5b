#include "contacts/transfer/xml_tokens.h"

#include <algorithm>
#include <cstring>

#include "platform/codec.h"

namespace vedra::transfer {
namespace {

// How much the buffer asks of its source at a time.
constexpr std::size_t kChunkBytes = 64u << 10;

std::string_view LocalName(std::string_view qualified) {
  const std::size_t colon = qualified.find(':');
  return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The character of a reference like "#233" or "#x5F20" (without "&" and ";"); false when the
// digits are no number. U+0000 and values beyond Unicode are no character: "?".
bool AppendReference(std::string& out, std::string_view entity) {
  const bool hex = entity.size() > 1 && (entity[1] == 'x' || entity[1] == 'X');
  const std::string_view digits = entity.substr(hex ? 2 : 1);
  if (digits.empty()) return false;
  unsigned long cp = 0;
  for (const char c : digits) {
    const int d = DigitValue(c, hex);
    if (d < 0) return false;
    cp = std::min<unsigned long>(cp * (hex ? 16 : 10) + static_cast<unsigned long>(d), 0x110000);
  }
  if (cp == 0 || cp > 0x10FFFF)
    out += '?';
  else
    AppendUtf8(out, static_cast<std::uint32_t>(cp));
  return true;
}

// Where a text piece that does not end at "<" may be cut: before an "&" near its end that no
// ";" follows yet, so that the entity is decoded whole with the next piece.
std::size_t SafeCut(std::string_view text) {
  const std::size_t stop = text.size() > 12 ? text.size() - 12 : 0;
  for (std::size_t i = text.size(); i > stop; --i) {
    if (text[i - 1] == ';') break;
    if (text[i - 1] == '&') return i - 1;
  }
  return text.size();
}

}  // namespace

std::string DecodeXmlText(std::string_view raw) {
  std::string out;
  DecodeXmlText(raw, out);
  return out;
}

void DecodeXmlText(std::string_view raw, std::string& out) {
  out.clear();
  constexpr std::size_t npos = std::string_view::npos;
  // An entity is short: an "&" whose ";" is more than 12 bytes on starts none. Text before the
  // last 12 bytes ahead of the next ";" is therefore copied as it stands, and the rest is looked
  // at only up to that ";".
  std::size_t i = 0, semi = raw.find(';');
  while (i < raw.size()) {
    if (semi != npos && semi < i) semi = raw.find(';', i);
    const std::size_t plain = semi == npos ? raw.size() : std::max(i, semi > 12 ? semi - 12 : 0);
    if (plain > i) {
      out.append(raw.substr(i, plain - i));
      i = plain;
      continue;
    }
    const std::size_t amp = raw.substr(i, semi - i).find('&');
    if (amp == npos) {
      out.append(raw.substr(i, semi + 1 - i));
      i = semi + 1;
      continue;
    }
    out.append(raw.substr(i, amp));
    i += amp + 1;
    const std::string_view entity = raw.substr(i, semi - i);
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
    } else if (!(entity.size() > 1 && entity[0] == '#' && AppendReference(out, entity))) {
      out += '&';
      continue;
    }
    i = semi + 1;
  }
}

XmlTokens::XmlTokens(std::string_view xml)
    : source_([xml, at = std::size_t{0}](char* buffer, std::size_t size) mutable {
        const std::size_t n = std::min(size, xml.size() - at);
        std::memcpy(buffer, xml.data() + at, n);
        at += n;
        return static_cast<std::ptrdiff_t>(n);
      }) {}

XmlTokens::XmlTokens(Source source) : source_(std::move(source)) {}

const std::string& XmlTokens::Attribute(std::string_view name) const {
  static const std::string none;
  for (std::size_t i = 0; i < attributeCount_; ++i)
    if (attributes_[i].first == name) return attributes_[i].second;
  return none;
}

// Appends the next chunk of the input, first dropping what was already read (positions kept
// across a call must therefore be relative to at_). False at the end or when the source fails.
bool XmlTokens::More() {
  if (end_ || failed_) return false;
  if (at_ > 0) {
    buffer_.erase(0, at_);
    at_ = 0;
  }
  if (!chunk_) chunk_.reset(new char[kChunkBytes]);  // not zeroed: the source fills it
  const std::ptrdiff_t n = source_(chunk_.get(), kChunkBytes);
  if (n > 0) buffer_.append(chunk_.get(), static_cast<std::size_t>(n));
  if (n < 0) failed_ = true;
  if (n == 0) end_ = true;
  return n > 0;
}

bool XmlTokens::Have(std::size_t count) {
  while (buffer_.size() - at_ < count)
    if (!More()) return false;
  return true;
}

// Index just past the ">" that closes the tag starting at at_ (quoted attribute values may
// hold ">"); npos when the input ends first or the tag is too long.
std::size_t XmlTokens::MarkupEnd() {
  std::size_t offset = 1;
  char quote = 0;
  for (;;) {
    const char* data = buffer_.data() + at_;
    const std::size_t size = buffer_.size() - at_;
    for (; offset < size; ++offset) {
      const char c = data[offset];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        return at_ + offset + 1;
      }
    }
    if (offset > kMaxMarkupBytes || !More()) return std::string::npos;
  }
}

// Moves past the next occurrence of end (at least its length on), dropping what comes before.
bool XmlTokens::SkipPast(std::string_view end) {
  std::size_t from = at_ + end.size() - 1;  // where its last character may be
  for (;;) {
    while (from < buffer_.size()) {
      const void* hit = std::memchr(buffer_.data() + from, end.back(), buffer_.size() - from);
      if (!hit) break;
      const std::size_t last =
          static_cast<std::size_t>(static_cast<const char*>(hit) - buffer_.data());
      if (std::string_view(buffer_).substr(last + 1 - end.size(), end.size()) == end) {
        at_ = last + 1;
        return true;
      }
      from = last + 1;
    }
    // Keep only what may begin the end.
    at_ = std::max(at_, buffer_.size() - std::min(buffer_.size(), end.size() - 1));
    from = buffer_.size() - at_;
    if (!More()) return false;
  }
}

bool XmlTokens::ParseStartTag(std::string_view tag) {
  // tag is what lies between "<" and ">".
  std::size_t i = 0;
  while (i < tag.size() && !IsSpace(tag[i]) && tag[i] != '/') ++i;
  if (i == 0) return false;
  name_ = LocalName(tag.substr(0, i));
  attributeCount_ = 0;
  selfClosing_ = false;
  for (;;) {
    while (i < tag.size() && IsSpace(tag[i])) ++i;
    if (i >= tag.size()) return true;
    if (tag[i] == '/') {
      selfClosing_ = true;
      return i + 1 == tag.size();
    }
    const std::size_t keyStart = i;
    while (i < tag.size() && tag[i] != '=' && !IsSpace(tag[i])) ++i;
    const std::string_view key = LocalName(tag.substr(keyStart, i - keyStart));
    while (i < tag.size() && IsSpace(tag[i])) ++i;
    if (i >= tag.size() || tag[i] != '=') return false;
    ++i;
    while (i < tag.size() && IsSpace(tag[i])) ++i;
    if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) return false;
    const char quote = tag[i];
    const std::size_t close = tag.find(quote, i + 1);
    if (close == std::string_view::npos) return false;
    if (attributeCount_ < 64) {
      if (attributeCount_ == attributes_.size()) attributes_.emplace_back();
      auto& [k, v] = attributes_[attributeCount_++];
      k = key;
      DecodeXmlText(tag.substr(i + 1, close - i - 1), v);
    }
    i = close + 1;
  }
}

XmlTokens::Kind XmlTokens::ReadText() {
  std::size_t offset = 0;  // how far from at_ no "<" was found
  for (;;) {
    const char* base = buffer_.data() + at_;
    const std::size_t size = buffer_.size() - at_;
    const void* lt = std::memchr(base + offset, '<', size - offset);
    std::size_t cut;
    if (lt) {
      cut = static_cast<std::size_t>(static_cast<const char*>(lt) - base);
    } else if (size >= kTextPieceBytes) {
      cut = SafeCut(std::string_view(base, size));
    } else {
      offset = size;
      if (More()) continue;
      if (failed_) break;
      // Text at the end of the input; More() may have moved it.
      base = buffer_.data() + at_;
      cut = buffer_.size() - at_;
    }
    DecodeXmlText(std::string_view(base, cut), text_);
    at_ += cut;
    return Kind::Text;
  }
  error_ = true;
  return Kind::Error;
}

XmlTokens::Kind XmlTokens::ReadCdata() {
  std::size_t offset = 0;
  for (;;) {
    const std::string_view rest = std::string_view(buffer_).substr(at_);
    const std::size_t close = rest.find("]]>", offset);
    if (close != std::string_view::npos) {
      text_.assign(rest.substr(0, close));
      at_ += close + 3;
      inCdata_ = false;
      return Kind::Text;
    }
    if (rest.size() >= kTextPieceBytes) {
      // All but the last two bytes, which may begin the "]]>".
      text_.assign(rest.substr(0, rest.size() - 2));
      at_ += rest.size() - 2;
      return Kind::Text;
    }
    offset = rest.size() >= 2 ? rest.size() - 2 : 0;
    if (!More()) {
      error_ = true;  // a section that never closes
      return Kind::Error;
    }
  }
}

XmlTokens::Kind XmlTokens::Next() {
  if (error_) return Kind::Error;
  if (pendingEnd_) {
    pendingEnd_ = false;
    return Kind::End;
  }
  if (inCdata_) return ReadCdata();
  for (;;) {
    if (at_ >= buffer_.size() && !More()) {
      if (!failed_) return Kind::Done;
      error_ = true;
      return Kind::Error;
    }
    if (buffer_[at_] != '<') return ReadText();
    Have(2);  // enough to tell the kinds of markup apart, where the input has it
    if (failed_) {
      error_ = true;
      return Kind::Error;
    }
    const char second = at_ + 1 < buffer_.size() ? buffer_[at_ + 1] : '\0';
    if (second == '?') {
      at_ += 2;
      if (!SkipPast("?>")) break;
    } else if (second == '!') {
      Have(9);
      if (failed_) break;
      const std::string_view rest = std::string_view(buffer_).substr(at_);
      if (rest.starts_with("<!--")) {
        at_ += 4;
        if (!SkipPast("-->")) break;
      } else if (rest.starts_with("<![CDATA[")) {
        at_ += 9;
        inCdata_ = true;
        return ReadCdata();
      } else {
        break;  // a document type declaration: nothing a workbook part needs
      }
    } else {
      const std::size_t end = MarkupEnd();
      if (end == std::string::npos) break;
      const std::string_view tag = std::string_view(buffer_).substr(at_ + 1, end - at_ - 2);
      at_ = end;
      if (tag.starts_with("/")) {
        std::string_view n = tag.substr(1);
        while (!n.empty() && IsSpace(n.back())) n.remove_suffix(1);
        name_ = LocalName(n);
        return Kind::End;
      }
      if (!ParseStartTag(tag)) break;
      pendingEnd_ = selfClosing_;
      return Kind::Start;
    }
  }
  error_ = true;
  return Kind::Error;
}

}  // namespace vedra::transfer
