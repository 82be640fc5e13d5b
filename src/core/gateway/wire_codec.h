#pragma once
// The encodings of the gateway wire: Base64, MD5 in hexadecimal, and zlib streams. Shared by the
// client and the gateway simulator; all values are byte strings.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vedra {

// Standard Base64 with padding, on one line (no line breaks).
std::string Base64Encode(std::string_view bytes);
// Decodes Base64; characters outside the alphabet (line breaks, spaces, stray bytes) are skipped.
// Decoding stops at the first "=". Bits of an incomplete final group are dropped.
std::string Base64Decode(std::string_view text);

// MD5 of the bytes as 32 lower-case hexadecimal digits.
std::string Md5Hex(std::string_view bytes);

// A zlib stream (level 6, window bits 15, memory level 8, default strategy).
std::string ZlibDeflate(std::string_view bytes);
// The inflated bytes of one complete zlib stream; nullopt when the input is not a complete
// stream or when its output would be larger than ceiling bytes. Bytes after the end of the
// stream are ignored.
std::optional<std::string> ZlibInflate(std::string_view bytes, std::size_t ceiling);

}  // namespace vedra
