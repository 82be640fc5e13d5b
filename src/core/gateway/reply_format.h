#pragma once
// The reply string and the small functions that take it apart. A reply string is the result
// code, then each field followed by "|": "00000000|h0#h1#h2#5|r1c0#r1c1|". Records are
// "#"-separated columns.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vedra {

// The most bytes a reply's data may inflate to. The body line holds at most about 7.6 KB of
// compressed data; a genuine reply stays far below this, a compression bomb does not.
inline constexpr std::size_t kReplyInflateCeiling = std::size_t{1} << 20;

// The reply string of a body line "first:code:data", where data is Base64 of a zlib stream
// "signature|number|timestamp|field|field…". Empty when the line cannot be parsed: empty, no
// ":", or data that does not decode and inflate to a complete stream within `ceiling` bytes.
std::string ParseReply(std::string_view body, std::size_t ceiling = kReplyInflateCeiling);

// Split at "#" and at "," (by character, as SplitFields): n separators always give n+1 items,
// empty ones included, so the empty string gives one empty item.
std::vector<std::string> SplitColumns(std::string_view text);
std::vector<std::string> SplitCommas(std::string_view text);

// The text before the first "(", or the whole text: the number of a caption "number(name)".
std::string TextBeforeParen(std::string_view text);

}  // namespace vedra
