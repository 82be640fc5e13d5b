#include "app/ini_file.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "platform/codec.h"
#include "platform/file_replace.h"

namespace vedra {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Letter case is folded for single-byte characters only: the second byte of a double-byte
// character may fall in the ASCII letter range, and folding it would make two different
// characters equal.
bool NameEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size();) {
    std::size_t n = GbkCharLength(a, i);
    if (n == 1) {
      if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    } else if (a.substr(i, n) != b.substr(i, n)) {
      return false;
    }
    i += n;
  }
  return true;
}

// Position of the single-byte character `c` in a GBK string, skipping second bytes of
// double-byte characters (']' is a valid second byte).
std::size_t FindChar(std::string_view s, char c) {
  for (std::size_t i = 0; i < s.size(); i += GbkCharLength(s, i))
    if (s[i] == c) return i;
  return std::string_view::npos;
}

// "[name]" with optional blanks around; text after the closing bracket is ignored.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  std::size_t close = FindChar(line, ']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(1, close - 1));
}

bool IsComment(std::string_view line) {
  line = Trim(line);
  return !line.empty() && line.front() == ';';
}

// "name=value" outside comments and headers; the name is trimmed, the value is raw.
std::optional<std::pair<std::string_view, std::string_view>> SplitKeyLine(std::string_view line) {
  if (IsComment(line) || SectionName(line)) return std::nullopt;
  std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  std::string_view name = Trim(line.substr(0, eq));
  if (name.empty()) return std::nullopt;
  return std::pair{name, line.substr(eq + 1)};
}

bool IsQuoted(std::string_view v) {
  return v.size() >= 2 && v.front() == v.back() && (v.front() == '"' || v.front() == '\'');
}

std::string_view DecodeValue(std::string_view raw) {
  std::string_view v = Trim(raw);
  return IsQuoted(v) ? v.substr(1, v.size() - 2) : v;
}

// A line break inside a value would end the line early and turn the rest of the value into a
// line of its own (possibly a key or a section header), so the value ends at the first one.
std::string_view CutAtLineBreak(std::string_view v) { return v.substr(0, v.find_first_of("\r\n")); }

// Quotes are added only where reading would otherwise change the value: surrounding blanks would
// be trimmed, and a value already in matching quotes would lose them.
std::string EncodeValue(std::string_view v) {
  bool quote = !v.empty() && (IsBlank(v.front()) || IsBlank(v.back()) || IsQuoted(v));
  return quote ? "\"" + std::string(v) + "\"" : std::string(v);
}

}  // namespace

IniFile IniFile::Parse(std::string_view text) {
  IniFile doc;
  if (text.starts_with(kBom)) {
    doc.bom_ = true;
    text.remove_prefix(kBom.size());
  }
  bool styleSeen = false;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    if (nl == std::string_view::npos) {
      doc.lines_.push_back({std::string(text), ""});
      break;
    }
    std::string_view line = text.substr(0, nl);
    std::string_view eol = "\n";
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
      eol = "\r\n";
    }
    if (!styleSeen) doc.eol_ = std::string(eol);
    styleSeen = true;
    doc.lines_.push_back({std::string(line), std::string(eol)});
    text.remove_prefix(nl + 1);
  }
  return doc;
}

std::string IniFile::Serialize() const {
  std::string out;
  if (bom_) out.append(kBom);
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    out += lines_[i].text;
    // A last line without a break that is no longer last needs one.
    out += (lines_[i].eol.empty() && i + 1 < lines_.size()) ? eol_ : lines_[i].eol;
  }
  return out;
}

std::optional<IniFile> IniFile::Load(const std::filesystem::path& path) {
  std::error_code ec;
  auto st = std::filesystem::status(path, ec);
  if (st.type() == std::filesystem::file_type::not_found) return IniFile{};
  if (ec || !std::filesystem::is_regular_file(st)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string data(kMaxFileBytes + 1, '\0');
  in.read(data.data(), static_cast<std::streamsize>(data.size()));
  if (in.bad()) return std::nullopt;
  auto n = static_cast<std::size_t>(in.gcount());
  if (n > kMaxFileBytes) return std::nullopt;
  data.resize(n);
  return Parse(data);
}

bool IniFile::Save(const std::filesystem::path& path) const {
  return ReplaceFileContents(path, Serialize());
}

std::optional<IniFile::KeyLine> IniFile::FindKey(std::string_view section,
                                                 std::string_view key) const {
  bool inSection = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::string& text = lines_[i].text;
    if (auto name = SectionName(text)) {
      inSection = NameEquals(*name, section);
    } else if (inSection) {
      auto kv = SplitKeyLine(text);
      if (kv && NameEquals(kv->first, key)) return KeyLine{i, kv->first, kv->second};
    }
  }
  return std::nullopt;
}

std::optional<std::string> IniFile::Get(std::string_view section, std::string_view key) const {
  auto found = FindKey(section, key);
  if (!found) return std::nullopt;
  return std::string(DecodeValue(found->rawValue));
}

void IniFile::InsertLine(std::size_t at, std::string text) {
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), Line{std::move(text), eol_});
}

void IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
  value = CutAtLineBreak(value);
  if (auto found = FindKey(section, key)) {
    if (DecodeValue(found->rawValue) == value) return;  // already reads as this: keep the line
    lines_[found->index].text = std::string(found->name) + "=" + EncodeValue(value);
    return;
  }
  // New key: after the last key line of the first block of this section.
  std::optional<std::size_t> after;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (auto name = SectionName(lines_[i].text)) {
      if (after) break;
      if (NameEquals(*name, section)) after = i + 1;
    } else if (after && SplitKeyLine(lines_[i].text)) {
      after = i + 1;
    }
  }
  std::string line = std::string(key) + "=" + EncodeValue(value);
  if (after) {
    InsertLine(*after, std::move(line));
  } else {
    InsertLine(lines_.size(), "[" + std::string(section) + "]");
    InsertLine(lines_.size(), std::move(line));
  }
}

}  // namespace vedra
