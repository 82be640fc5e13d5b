#pragma once
// The one place where text changes encoding. Inside the core, text is GBK (decoded and encoded
// as GB18030, so that nothing a user types is lost); outside it is UTF-8.
#include <cstdint>
#include <string>
#include <string_view>

namespace vedra {

// UTF-8 -> GB18030 bytes. Malformed UTF-8 sequences become '?'.
std::string ToGbk(std::string_view utf8);
// GB18030/GBK bytes -> UTF-8. Bytes that do not decode become U+FFFD.
std::string FromGbk(std::string_view gbk);
// GB18030/GBK bytes -> UTF-16 code units, beyond the basic plane as surrogate pairs. Bytes that
// do not decode become U+FFFD.
std::u16string Utf16FromGbk(std::string_view gbk);
// Appends a code point as UTF-8; a surrogate or a value beyond U+10FFFF becomes '?'.
void AppendUtf8(std::string& out, std::uint32_t codePoint);

// A core literal written in UTF-8 source, as GBK bytes. Cached: cheap to call repeatedly.
const std::string& Text(const char* utf8Literal);

// Length in bytes of the character starting at s[i] in a GBK string (1, 2 or 4; never past end).
std::size_t GbkCharLength(std::string_view s, std::size_t i);
// The longest prefix of s no longer than maxBytes that does not split a character.
std::string_view GbkCut(std::string_view s, std::size_t maxBytes);

}  // namespace vedra
