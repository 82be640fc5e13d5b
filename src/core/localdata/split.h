#pragma once
// Splitting of reply strings and argument strings. Used by the whole program: a reply is split
// into fields with SplitFields and each record into columns at "#".
#include <string>
#include <string_view>
#include <vector>

namespace vedra {

// Every text between separators becomes an item, an empty one included; the text after the last
// separator is added only when it is not empty. So "a|b|" gives a, b; "a||b" gives a, "", b; "|"
// gives one empty item; "" gives none. Separators do not overlap: scanning goes on after each
// one. An empty separator splits nothing: the whole text is the one item (none when empty).
std::vector<std::string> SplitByDelimiter(std::string_view text, std::string_view separator);

// SplitByDelimiter with the separator "|".
std::vector<std::string> SplitFields(std::string_view text);

}  // namespace vedra
