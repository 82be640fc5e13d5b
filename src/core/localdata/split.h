#pragma once
// Splitting of reply strings and argument strings. Used by the whole program: a reply is split
// into fields with SplitFields and each record into columns at "#".
//
// Text is GBK (read as GB18030), and separators are found by character, not by byte: "|" is 0x7C,
// which is also the second byte of ordinary characters (珅 is AB 7C, 東 is 96 7C), and cutting
// there would split a name in two. A lead byte 0x81-0xFE takes the byte after it when that byte
// can be a second byte (0x40-0x7E, 0x80-0xFE); a four-byte sequence (lead, 0x30-0x39, lead,
// 0x30-0x39) is taken whole. Any other byte is a character of its own: so is a lead byte whose
// next byte cannot follow it, and a lead byte at the very end of the text, which ends the text
// and reaches nothing beyond it. "#", "," and ":" are never second bytes, so they are found
// wherever they stand.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vedra {

// The position of the first `separator` at or after `from` that begins on a character boundary;
// npos when there is none or the separator is empty. `from` must itself be a boundary (0, or the
// end of a separator found before).
std::size_t FindSeparator(std::string_view text, std::string_view separator, std::size_t from = 0);

// Every text between separators becomes an item, an empty one included; the text after the last
// separator is added only when it is not empty. So "a|b|" gives a, b; "a||b" gives a, "", b; "|"
// gives one empty item; "" gives none. Separators do not overlap: scanning goes on after each
// one. An empty separator splits nothing: the whole text is the one item (none when empty).
std::vector<std::string> SplitByDelimiter(std::string_view text, std::string_view separator);

// SplitByDelimiter with the separator "|".
std::vector<std::string> SplitFields(std::string_view text);

// Like SplitByDelimiter, but the text after the last separator is always an item: n separators
// give n+1 items, so "a#" gives a and "", and "" gives one empty item.
std::vector<std::string> SplitKeepingLast(std::string_view text, std::string_view separator);

}  // namespace vedra
