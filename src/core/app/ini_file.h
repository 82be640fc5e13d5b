#pragma once
// A small INI document that reads and edits a settings file the way the Windows private-profile
// routines do, while keeping everything it does not touch byte for byte: comments, unknown
// sections and keys, blank lines, the line-ending style and a leading byte-order mark.
//
// Text is carried as raw bytes (GBK in this program). Section and key names match without regard
// to ASCII letter case; double-byte characters in names compare exactly.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vedra {

class IniFile {
 public:
  // A settings file larger than this is not a settings file; it is refused rather than read.
  static constexpr std::size_t kMaxFileBytes = 1 << 20;

  IniFile() = default;

  static IniFile Parse(std::string_view text);
  std::string Serialize() const;

  // The file at `path`: an empty document when there is no file, nullopt when one exists but
  // cannot be read (not a regular file, no permission, larger than kMaxFileBytes). Never throws
  // for file-system failures.
  static std::optional<IniFile> Load(const std::filesystem::path& path);
  // Replaces the file at `path` with this document: written to a new file beside it, flushed,
  // then renamed over it, so the old or the new content is there at any moment. A symbolic link
  // at `path` is replaced, not written through. False on any failure; the old file is untouched.
  bool Save(const std::filesystem::path& path) const;

  // The value of the first `key` under a `section` header, trimmed of surrounding spaces and
  // tabs, with one pair of matching surrounding quotes (" or ') removed. nullopt when absent.
  std::optional<std::string> Get(std::string_view section, std::string_view key) const;

  // Sets `key` in `section`. An existing key keeps its line and its spelling; a new key goes
  // after the last key line of the section; a new section is added at the end of the document.
  // The value is written so that Get returns it unchanged, except that it is cut at its first
  // line break.
  void Set(std::string_view section, std::string_view key, std::string_view value);

 private:
  struct Line {
    std::string text;  // without the line break
    std::string eol;   // "\r\n", "\n", or empty for a last line without one
  };
  // A key line's position and its parts; nullopt for anything else.
  struct KeyLine {
    std::size_t index;
    std::string_view name;
    std::string_view rawValue;
  };

  std::optional<KeyLine> FindKey(std::string_view section, std::string_view key) const;
  void InsertLine(std::size_t at, std::string text);

  std::vector<Line> lines_;
  bool bom_ = false;
  std::string eol_ = "\r\n";  // style of new lines: that of the first line break in the file
};

}  // namespace vedra
