#pragma once
// What encoding an imported text file is in. Files written on Windows are GBK; files written on
// Linux and phones are UTF-8, with or without a byte-order mark; a few are UTF-16 with a mark.
#include <optional>
#include <string>
#include <string_view>

namespace vedra::transfer {

enum class TextEncoding { Gbk, Utf8, Utf16Le, Utf16Be };

// The encoding of a file and how sure the choice is.
struct EncodingGuess {
  TextEncoding encoding = TextEncoding::Gbk;
  // Both GBK and UTF-8 read plausibly and give different text: the more plausible is chosen.
  bool uncertain = false;
};

// By the byte-order mark; else text that is not valid UTF-8, or is plain ASCII, is GBK; else
// each reading is scored over the whole text by how common its characters are in Chinese
// contact lists (GB2312 level-1 hanzi and Chinese punctuation count most; rare hanzi, Greek,
// Cyrillic, combining marks and GBK extension characters hardly or not at all) and the higher
// score wins, UTF-8 on a tie. Linear in the size.
EncodingGuess GuessEncoding(std::string_view bytes);
TextEncoding DetectEncoding(std::string_view bytes);
bool IsValidUtf8(std::string_view bytes);

// A text file decoded to GBK, the byte-order mark removed.
struct DecodedText {
  std::string gbk;
  TextEncoding encoding = TextEncoding::Gbk;
  bool uncertain = false;  // as EncodingGuess::uncertain; never when the encoding was forced
};

// The file read in the forced encoding, else in the guessed one. Bytes that do not decode
// become "?", so a broken byte never swallows the separator after it. Nullopt for binary data:
// a NUL byte in a file that is not UTF-16. Takes the bytes by value so that a GBK or ASCII file,
// the common case, is decoded in place rather than copied.
std::optional<DecodedText> DecodeTextFile(std::string bytes,
                                          std::optional<TextEncoding> forced = std::nullopt);

// GBK text with every byte that does not start a whole GBK/GB18030 character replaced by "?".
std::string RepairGbk(std::string_view gbk);

// Text of a named character set (a vCard CHARSET parameter) as GBK. Without a name the text is
// read as GuessEncoding finds it; unknown names are taken as UTF-8.
std::string CharsetToGbk(std::string_view bytes, std::string_view charset);
// Text of a known encoding as GBK (UTF-16 without a byte-order mark).
std::string EncodingToGbk(std::string_view bytes, TextEncoding encoding);

}  // namespace vedra::transfer
