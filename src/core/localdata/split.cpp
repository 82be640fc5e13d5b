#include "localdata/split.h"

#include "platform/codec.h"

namespace vedra {

namespace {

// The first `separator` at or after `from` found by stepping character by character.
std::size_t StepToSeparator(std::string_view text, std::string_view separator, std::size_t from) {
  const char first = separator.front();
  for (std::size_t at = from; at < text.size();) {
    const char c = text[at];
    if (c == first && text.substr(at, separator.size()) == separator) return at;
    at += static_cast<unsigned char>(c) < 0x80 ? 1 : GbkCharLength(text, at);
  }
  return std::string_view::npos;
}

// The first `separator` byte (below 0x80) at or after `from` that starts a character. A byte
// below 0x80 can only be the second or fourth byte of a character, and then the byte before it
// is 0x81 or above; so a candidate after a lower byte stands for itself, and only one after a
// high byte needs the characters since the last known boundary stepped through. The boundary
// only moves forward, so the whole search stays one pass.
std::size_t FindSeparatorByte(std::string_view text, char separator, std::size_t from) {
  std::size_t boundary = from;
  for (std::size_t at = text.find(separator, from); at != std::string_view::npos;
       at = text.find(separator, boundary)) {
    if (at == boundary || static_cast<unsigned char>(text[at - 1]) < 0x81) return at;
    while (boundary < at) boundary += GbkCharLength(text, boundary);
    if (boundary == at) return at;
  }
  return std::string_view::npos;
}

}  // namespace

std::size_t FindSeparator(std::string_view text, std::string_view separator, std::size_t from) {
  if (separator.empty()) return std::string_view::npos;
  const auto first = static_cast<unsigned char>(separator.front());
  if (separator.size() > 1 || first >= 0x80) return StepToSeparator(text, separator, from);
  // Bytes below 0x30 and 0x3A-0x3F ("#", ",", ":") are never part of a longer character.
  if (first < 0x30 || (first > 0x39 && first < 0x40)) return text.find(separator, from);
  return FindSeparatorByte(text, separator.front(), from);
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
