#pragma once
// What encoding an imported text file is in. Files written on Windows are GBK; files written on
// Linux and phones are UTF-8, with or without a byte-order mark; a few are UTF-16 with a mark.
#include <optional>
#include <string>
#include <string_view>

namespace vedra::transfer {

enum class TextEncoding { Gbk, Utf8, Utf16Le, Utf16Be };

// By the byte-order mark, else UTF-8 when the bytes are valid UTF-8 and hold a byte above 0x7F,
// else GBK.
TextEncoding DetectEncoding(std::string_view bytes);
bool IsValidUtf8(std::string_view bytes);

// The text as GBK, the byte-order mark removed. Bytes that do not decode become "?", so a
// broken byte never swallows the separator after it. Nullopt for binary data: a NUL byte in a
// file without a UTF-16 mark.
std::optional<std::string> DecodeTextFile(std::string_view bytes);

// GBK text with every byte that does not start a whole GBK/GB18030 character replaced by "?".
std::string RepairGbk(std::string_view gbk);

// Text of a named character set (a vCard CHARSET parameter) as GBK. Unknown names are taken
// as UTF-8.
std::string CharsetToGbk(std::string_view bytes, std::string_view charset);

}  // namespace vedra::transfer
