#include "localdata/split.h"

#include "platform/codec.h"

namespace vedra {

std::size_t FindSeparator(std::string_view text, std::string_view separator, std::size_t from) {
  if (separator.empty()) return std::string_view::npos;
  const char first = separator.front();
  for (std::size_t at = from; at < text.size();) {
    const char c = text[at];
    if (c == first && text.substr(at, separator.size()) == separator) return at;
    // Bytes below 0x80 are single characters; only the others need a look at what follows.
    at += static_cast<unsigned char>(c) < 0x80 ? 1 : GbkCharLength(text, at);
  }
  return std::string_view::npos;
}

namespace {

// The items between separators; the piece after the last one is appended when `keepLast` or
// when it is not empty.
std::vector<std::string> Split(std::string_view text, std::string_view separator, bool keepLast) {
  std::vector<std::string> items;
  std::size_t start = 0;
  if (!separator.empty()) {
    for (std::size_t at = FindSeparator(text, separator); at != std::string_view::npos;
         at = FindSeparator(text, separator, start)) {
      items.emplace_back(text.substr(start, at - start));
      start = at + separator.size();
    }
  }
  if (keepLast || start < text.size()) items.emplace_back(text.substr(start));
  return items;
}

}  // namespace

std::vector<std::string> SplitByDelimiter(std::string_view text, std::string_view separator) {
  return Split(text, separator, false);
}

std::vector<std::string> SplitFields(std::string_view text) { return Split(text, "|", false); }

std::vector<std::string> SplitKeepingLast(std::string_view text, std::string_view separator) {
  return Split(text, separator, true);
}

}  // namespace vedra
