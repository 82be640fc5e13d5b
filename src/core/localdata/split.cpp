#include "localdata/split.h"

namespace vedra {

std::vector<std::string> SplitByDelimiter(std::string_view text, std::string_view separator) {
  std::vector<std::string> items;
  if (separator.empty()) {
    if (!text.empty()) items.emplace_back(text);
    return items;
  }
  std::size_t start = 0;
  for (std::size_t at = text.find(separator); at != std::string_view::npos;
       at = text.find(separator, start)) {
    items.emplace_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  if (start < text.size()) items.emplace_back(text.substr(start));
  return items;
}

std::vector<std::string> SplitFields(std::string_view text) { return SplitByDelimiter(text, "|"); }

}  // namespace vedra
