#include "web/html_templete.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace vedra::web {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Lines as a text list reads them: a break is CR LF, LF or CR; a last line without one counts.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  // The next CR and the next LF, each found by a fast search and kept until passed.
  std::size_t cr = text.find('\r'), lf = text.find('\n');
  std::size_t start = 0;
  while (cr != std::string_view::npos || lf != std::string_view::npos) {
    std::size_t i = std::min(cr, lf);
    lines.push_back(text.substr(start, i - start));
    if (i == cr && lf == i + 1) ++i;
    start = i + 1;
    if (cr < start) cr = text.find('\r', start);
    if (lf < start) lf = text.find('\n', start);
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

constexpr std::string_view kFuncMarker = "func:";

}  // namespace

const TMyFeild& TMyFeildList::Find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? default_ : *it->second;
}

void TMyFeildList::AddLine(const std::string& name, std::string line) {
  auto it = byName_.find(name);
  if (it == byName_.end()) {
    it = byName_.emplace(name, std::make_unique<TMyFeild>(name)).first;
    order_.push_back(it->second.get());
  }
  it->second->Add(std::move(line));
}

void TMyFeildList::Clear() {
  order_.clear();
  byName_.clear();
}

std::optional<std::string> DecodeFormText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c != '%') {
      out += c;
    } else if (i + 1 < text.size() && text[i + 1] == '%') {
      out += '%';
      ++i;
    } else {
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = HexDigit(text[i + 1]), low = HexDigit(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      out += static_cast<char>(high * 16 + low);
      i += 2;
    }
  }
  return out;
}

bool THtmlTemplete::Load(const std::filesystem::path& file, const std::string& name) {
  templateName_ = name;
  template_.clear();
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream whole;
  whole << in.rdbuf();
  if (in.bad()) return false;
  const std::string text = whole.str();
  template_.reserve(text.size() + text.size() / 16);
  for (std::string_view line : Lines(text)) (template_ += line) += "\r\n";
  return true;
}

bool THtmlTemplete::SetQuery(std::string_view query) {
  fields_.Clear();
  // "&" separates the pieces; a break inside a piece would separate lines too.
  std::string text(query);
  for (char& c : text)
    if (c == '&') c = '\n';
  for (std::string_view piece : Lines(text)) {
    if (piece.empty()) continue;
    const std::size_t equals = piece.find('=');
    std::optional<std::string> name = DecodeFormText(piece.substr(0, equals));
    if (!name) {
      fields_.Clear();
      return false;
    }
    fields_.AddLine(*name, std::string(piece));
  }
  return true;
}

std::string THtmlTemplete::TagValue(const std::string& name) const {
  std::string value;
  if (hook_ && name.find(kFuncMarker) != std::string::npos)
    value = hook_(name.size() > kFuncMarker.size() ? name.substr(kFuncMarker.size()) : "", *this);
  for (const std::string& line : values_)
    if (line.size() > name.size() && line[name.size()] == '=' &&
        line.compare(0, name.size(), name) == 0)
      return line.substr(name.size() + 1);
  return value;
}

const std::string& THtmlTemplete::Render() {
  // A tag runs from the latest "<%" before a "%>" to that "%>"; the "%" of "<%" never closes.
  // "<" and "%" are plain ASCII that no double-byte character contains, so searching for the
  // pairs finds exactly what a scan character by character would. The "%>" found for one "<%"
  // serves every later "<%" before it, so each search starts where the last one of its kind
  // ended and the scan stays linear however many "<%" come before a "%>".
  const std::string_view t = template_;
  std::string out;
  out.reserve(t.size());
  std::size_t copyFrom = 0;
  std::size_t start = t.find("<%");
  std::size_t close = 0;  // the first "%>" at or after start + 2 once it is at least that far
  while (start != std::string_view::npos) {
    if (close < start + 2) close = t.find("%>", start + 2);
    if (close == std::string_view::npos) break;
    const std::size_t later = t.find("<%", start + 2);
    if (later < close) {
      start = later;
      continue;
    }
    out.append(t.substr(copyFrom, start - copyFrom));
    out += TagValue(std::string(t.substr(start + 2, close - start - 2)));
    copyFrom = close + 2;
    start = t.find("<%", copyFrom);
  }
  out.append(t.substr(copyFrom));
  output_ = std::move(out);
  return output_;
}

}  // namespace vedra::web
