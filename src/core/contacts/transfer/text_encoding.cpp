/*
 * Detects the encoding of import text and decodes it to GBK. GuessEncoding settles byte-order
 * marks and pure ASCII at once; otherwise it scores the same bytes once as UTF-8 and once as GBK,
 * character by character, and compares the average scores. DecodeTextFile strips the mark and
 * refuses non-UTF-16 data that holds a NUL byte. It then converts through the codec's ToGbk, or
 * repairs GBK in place. The GB2312 level table behind the UTF-8 scores is built on first use and
 * shared by later calls.
 */
#include "contacts/transfer/text_encoding.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

#include "platform/codec.h"

namespace vedra::transfer {
namespace {

// Reads a byte as unsigned, so comparisons with 0x80 and above hold whatever the signedness of
// char.
unsigned char At(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

bool HasHighByte(std::string_view s) {
  return std::any_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Reads code units two bytes at a time, and a trailing odd byte is dropped. A high-low surrogate
// pair becomes one code point, and a lone surrogate becomes '?'. Example: D83D DE00 gives 0x10000
// + (0x3D << 10) + 0x200 = 0x1F600.
std::string Utf16ToUtf8(std::string_view bytes, bool littleEndian) {
  std::string out;
  out.reserve(bytes.size());
  auto unit = [&](std::size_t i) -> unsigned {
    return littleEndian ? At(bytes, i) | (At(bytes, i + 1) << 8)
                        : (At(bytes, i) << 8) | At(bytes, i + 1);
  };
  auto put = [&](unsigned cp) { AppendUtf8(out, cp); };
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    unsigned u = unit(i);
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
      unsigned low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        put(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    put(u >= 0xD800 && u < 0xE000 ? '?' : u);
  }
  return out;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The next UTF-8 character at s[i]: its code point and length, or length 0 for a byte that
// starts no valid sequence.
struct Utf8Char {
  std::uint32_t cp = 0;
  std::size_t length = 0;
};
Utf8Char NextUtf8(std::string_view s, std::size_t i) {
  const unsigned char c = At(s, i);
  if (c < 0x80) return {c, 1};
  std::size_t n;
  std::uint32_t min;
  if (c >= 0xC2 && c <= 0xDF)
    n = 1, min = 0x80;
  else if (c >= 0xE0 && c <= 0xEF)
    n = 2, min = 0x800;
  else if (c >= 0xF0 && c <= 0xF4)
    n = 3, min = 0x10000;
  else
    return {};
  // 0x3F >> n keeps the lead byte's payload bits: 5 for a two-byte lead, 4 for three, 3 for four.
  std::uint32_t cp = c & (0x3F >> n);
  for (std::size_t k = 1; k <= n; ++k) {
    // A sequence cut off by the end of the text, or a following byte that is not 10xxxxxx, makes
    // the lead invalid.
    if (i + k >= s.size() || (At(s, i + k) & 0xC0) != 0x80) return {};
    cp = (cp << 6) | (At(s, i + k) & 0x3F);
  }
  // Rejects overlong forms (E0 80 80 gives 0, below min 0x800), values past U+10FFFF and surrogate
  // code points.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return {};
  return {cp, n + 1};
}

// How common a character is in Chinese contact lists, 0 to 10; a byte that decodes to nothing
// scores -10.
constexpr int kCommon = 10, kPunctuation = 8, kRareHanzi = 3, kBroken = -10;

// The GB2312 level of each hanzi from U+4E00 to U+9FFF: 2 for level 1 (the 3,755 common
// ones), 1 for level 2, 0 for the rest. Made once, from the codec's own GB18030 table.
const std::vector<std::uint8_t>& Gb2312Levels() {
  static const std::vector<std::uint8_t> levels = [] {
    std::vector<std::uint8_t> out(0xA000 - 0x4E00, 0);
    std::string codes;
    for (unsigned lead = 0xB0; lead <= 0xF7; ++lead)
      for (unsigned trail = 0xA1; trail <= 0xFE; ++trail) {
        codes += static_cast<char>(lead);
        codes += static_cast<char>(trail);
      }
    // One code point per code, unmapped ones included (as U+FFFD), so the n-th code point
    // belongs to the n-th code.
    const std::string utf8 = FromGbk(codes);
    std::size_t index = 0;
    for (std::size_t i = 0; i < utf8.size(); ++index) {
      const Utf8Char ch = NextUtf8(utf8, i);
      if (ch.length == 0) break;
      i += ch.length;
      // Each lead contributes 94 codes, so index / 94 is lead - 0xB0, and the first 40 leads (B0
      // to D7) are level 1. Example: index 3760 gives 40, that is lead D8, so level 2 and stored
      // value 1.
      if (ch.cp >= 0x4E00 && ch.cp < 0xA000) out[ch.cp - 0x4E00] = index / 94 < 0xD8 - 0xB0 ? 2 : 1;
    }
    return out;
  }();
  return levels;
}

int Utf8Score(std::uint32_t cp) {
  if (cp >= 0x4E00 && cp < 0xA000) {
    const std::uint8_t level = Gb2312Levels()[cp - 0x4E00];
    // A hanzi outside GB2312 still scores 1, above the 0 of scripts absent from such lists.
    return level == 2 ? kCommon : level == 1 ? kRareHanzi : 1;
  }
  if ((cp >= 0x3000 && cp <= 0x303F) || (cp >= 0xFF01 && cp <= 0xFF5E) ||
      (cp >= 0x2010 && cp <= 0x2027) || cp == 0xB7 || cp == 0xD7)
    return kPunctuation;
  if ((cp >= 0x1F300 && cp <= 0x1FAFF) || (cp >= 0x2600 && cp <= 0x27BF)) return 5;  // emoji
  if (cp >= 0xC0 && cp <= 0xFF && cp != 0xD7 && cp != 0xF7) return 5;  // é, ü in a name
  if (cp >= 0xA0 && cp <= 0xBF) return 2;                              // Latin-1 signs
  if ((cp >= 0x3400 && cp < 0x4DC0) || cp >= 0x20000) return 1;        // rare hanzi
  return 0;  // Latin extensions, combining marks, Greek, Cyrillic, Hebrew...: not in such lists
}

int GbkScore(unsigned lead, unsigned trail) {
  const bool gb2312Trail = trail >= 0xA1 && trail <= 0xFE;
  if (!gb2312Trail) return 0;  // GBK extension characters
  // GB2312 level 1 ends at D7F9, so D7FA to D7FE hold no hanzi and score 0.
  if (lead >= 0xB0 && lead <= 0xD7) return lead == 0xD7 && trail >= 0xFA ? 0 : kCommon;
  if (lead == 0xA1 || lead == 0xA3) return kPunctuation;  // 、。“” and full-width forms
  if (lead >= 0xD8 && lead <= 0xF7) return kRareHanzi;
  if (lead == 0xA2 || (lead >= 0xA4 && lead <= 0xA9)) return 1;  // kana, Greek, Cyrillic...
  return 0;
}

// sum totals the scores and count the non-ASCII characters and broken bytes; ASCII adds to
// neither, so Latin text cannot dilute the average.
struct Score {
  long long sum = 0, count = 0;
  void Add(int s) { sum += s, ++count; }
};

Score ScoreUtf8(std::string_view s) {
  Score score;
  for (std::size_t i = 0; i < s.size();) {
    if (At(s, i) < 0x80) {
      ++i;
      continue;
    }
    const Utf8Char ch = NextUtf8(s, i);
    // A broken byte skips only itself, so the next byte is tried as a fresh lead.
    if (ch.length == 0) {
      score.Add(kBroken);
      ++i;
    } else {
      score.Add(Utf8Score(ch.cp));
      i += ch.length;
    }
  }
  return score;
}

Score ScoreGbk(std::string_view s) {
  Score score;
  for (std::size_t i = 0; i < s.size();) {
    if (At(s, i) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t n = GbkCharLength(s, i);
    if (n == 2)
      score.Add(GbkScore(At(s, i), At(s, i + 1)));
    else
      score.Add(n == 4 ? 0 : kBroken);
    i += n;
  }
  return score;
}

// Average score of a reading at least this: a reading a person could have meant.
constexpr long long kPlausible = 5;

// Replaces each byte that starts no GBK character with '?' in one pass. The write index out never
// passes the read index i, so writing into the same string never overwrites unread bytes.
void RepairGbkInPlace(std::string& s) {
  std::size_t out = 0;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = At(s, i);
    if (c < 0x80) {
      s[out++] = s[i++];
      continue;
    }
    const std::size_t n = GbkCharLength(s, i);
    if (n == 2 || n == 4) {
      // GbkCharLength gives 2 only for a whole pair (lead 81-FE, trail 40-FE but 7F).
      for (std::size_t k = 0; k < n; ++k) s[out++] = s[i + k];
      i += n;
    } else {
      s[out++] = '?';
      ++i;
    }
  }
  s.resize(out);
}

bool StripPrefix(std::string& s, std::string_view prefix) {
  if (!s.starts_with(prefix)) return false;
  s.erase(0, prefix.size());
  return true;
}

}  // namespace

bool IsValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const Utf8Char ch = NextUtf8(s, i);
    if (ch.length == 0) return false;
    i += ch.length;
  }
  return true;
}

EncodingGuess GuessEncoding(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return {TextEncoding::Utf8, false};
  if (bytes.starts_with("\xFF\xFE")) return {TextEncoding::Utf16Le, false};
  if (bytes.starts_with("\xFE\xFF")) return {TextEncoding::Utf16Be, false};
  // Pure ASCII reads the same either way, so GBK is returned without scoring.
  if (!HasHighByte(bytes)) return {TextEncoding::Gbk, false};
  const Score utf8 = ScoreUtf8(bytes), gbk = ScoreGbk(bytes);
  // Averages compared without dividing: utf8.sum / utf8.count against gbk.sum / gbk.count.
  const bool utf8Wins = utf8.sum * gbk.count >= gbk.sum * utf8.count;
  // Example: UTF-8 with sum 30 over 3 and GBK with 20 over 4 give 30 × 4 = 120 ≥ 20 × 3 = 60, so
  // UTF-8 wins. With kPlausible at 5, 30 ≥ 15 and 20 ≥ 20 make both readings plausible, so the
  // guess is uncertain.
  const bool bothPlausible =
      utf8.sum >= kPlausible * utf8.count && gbk.sum >= kPlausible * gbk.count;
  return {utf8Wins ? TextEncoding::Utf8 : TextEncoding::Gbk, bothPlausible};
}

TextEncoding DetectEncoding(std::string_view bytes) { return GuessEncoding(bytes).encoding; }

std::string RepairGbk(std::string_view s) {
  std::string out(s);
  RepairGbkInPlace(out);
  return out;
}

std::optional<DecodedText> DecodeTextFile(std::string bytes, std::optional<TextEncoding> forced) {
  // A forced encoding skips scoring entirely.
  const EncodingGuess guess = forced ? EncodingGuess{*forced, false} : GuessEncoding(bytes);
  DecodedText out;
  out.encoding = guess.encoding;
  out.uncertain = guess.uncertain;
  switch (guess.encoding) {
    case TextEncoding::Utf16Le:
      // UTF-16 text of ASCII characters is full of NUL bytes, so these branches skip the NUL test;
      // StripPrefix leaves a file without a mark unchanged.
      StripPrefix(bytes, "\xFF\xFE");
      out.gbk = EncodingToGbk(bytes, guess.encoding);
      return out;
    case TextEncoding::Utf16Be:
      StripPrefix(bytes, "\xFE\xFF");
      out.gbk = EncodingToGbk(bytes, guess.encoding);
      return out;
    case TextEncoding::Utf8:
      StripPrefix(bytes, "\xEF\xBB\xBF");
      // A NUL byte marks binary data; nullopt makes the caller refuse the file.
      if (bytes.find('\0') != std::string::npos) return std::nullopt;
      // ASCII-only bytes are already GBK and are moved without conversion.
      out.gbk = HasHighByte(bytes) ? ToGbk(bytes) : std::move(bytes);
      return out;
    case TextEncoding::Gbk:
      break;
  }
  if (bytes.find('\0') != std::string::npos) return std::nullopt;
  // Only text with a byte of 0x80 or above can hold a broken character, so ASCII skips the repair
  // pass.
  if (HasHighByte(bytes)) RepairGbkInPlace(bytes);
  out.gbk = std::move(bytes);
  return out;
}

std::string EncodingToGbk(std::string_view bytes, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf16Le:
      return ToGbk(Utf16ToUtf8(bytes, true));
    case TextEncoding::Utf16Be:
      return ToGbk(Utf16ToUtf8(bytes, false));
    case TextEncoding::Utf8:
      return ToGbk(bytes);
    case TextEncoding::Gbk:
      break;
  }
  // GBK input is not converted, only repaired.
  return RepairGbk(bytes);
}

std::string CharsetToGbk(std::string_view bytes, std::string_view charset) {
  // Names are compared in lower case, so "GB2312" matches too; any name of the GBK family only
  // repairs the bytes.
  const std::string name = Lower(charset);
  if (name == "gbk" || name == "gb2312" || name == "gb18030" || name == "cp936" ||
      name == "x-gbk" || name == "euc-cn")
    return RepairGbk(bytes);
  // With no charset, the value's own bytes are scored to choose its encoding.
  if (name.empty()) return EncodingToGbk(bytes, GuessEncoding(bytes).encoding);
  return ToGbk(bytes);
}

}  // namespace vedra::transfer
