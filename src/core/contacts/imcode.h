#pragma once
// Pinyin initials of GBK text: the key the contact search compares typed letters with.
#include <cstdint>
#include <string>
#include <string_view>

namespace vedra {

// Bits of GetIMCode's flags.
inline constexpr int kIMWholeSyllable = 1;  // a character with a reading gives its whole syllable
inline constexpr int kIMMarkNoReading = 2;  // a character without a reading gives "? ", not " "
inline constexpr int kIMKeepAll = 4;        // keep every single-byte and full-width character

// Converts GBK text to search letters: a leading space, then one piece per character (the upper-
// case initial of a Chinese character's Mandarin reading, or its whole syllable; ASCII digits and
// letters in upper case; ...), cut to `length` bytes. A negative `flags` gives " ".
std::string GetIMCode(std::string_view text, int flags, int length);

// The initial the contact search compares with a typed character: GetIMCode(text,
// kIMMarkNoReading, 2) with the spaces around it trimmed, as one byte; 0 when nothing is left.
// Builds no string: the search calls it for every contact on every keystroke.
char IMSearchInitial(std::string_view text);

// The tables GetIMCode reads. Syllable number of a double-byte code (0: no reading, and for
// codes outside the table), and syllable number n (1-405) as stored, padded with a space when
// shorter than six letters; empty for any other n.
std::uint16_t IMSyllableNumber(unsigned char lead, unsigned char trail);
std::string_view IMSyllable(int number);

}  // namespace vedra
