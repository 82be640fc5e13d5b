/*
 * Converts text between UTF-8, GB18030 and UTF-16 through iconv, and measures and cuts GBK strings
 * on character boundaries. Every conversion goes through Convert, which writes a replacement for
 * each bad sequence and then resumes after it. Text caches each literal's GBK form for the life of
 * the program. GbkCut relies on GbkCharLength so that it never ends a prefix in the middle of a
 * multi-byte character.
 */
#include "platform/codec.h"

#include <iconv.h>

#include <cerrno>
#include <map>
#include <mutex>

namespace vedra {
namespace {

// Converts with iconv; on an invalid or incomplete sequence writes `replacement` and skips
// `skip(in, left)` input bytes.
template <typename Skip>
std::string Convert(const char* to, const char* from, std::string_view in,
                    std::string_view replacement, Skip skip) {
  std::string out;
  if (in.empty()) return out;
  iconv_t cd = iconv_open(to, from);
  // When iconv has no such conversion, the input comes back unchanged rather than empty.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
  out.reserve(in.size() * 2);
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  char buf[4096];
  while (left > 0) {
    char* dst = buf;
    size_t room = sizeof buf;
    size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(buf, dst - buf);
    if (r == static_cast<size_t>(-1)) {
      // E2BIG only means the buffer filled up; its bytes are already appended, so the loop
      // converts on with an empty buffer.
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: replace the bad sequence and resume after it.
      out.append(replacement);
      size_t n = skip(src, left);
      src += n;
      left -= n;
      // Resets the converter's shift state so that the skipped bytes do not affect what follows.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

// Skips the lead byte plus any continuation bytes (10xxxxxx) after it, so a bad multi-byte
// sequence becomes a single '?'.
size_t SkipUtf8(const char* s, size_t left) {
  size_t n = 1;
  while (n < left && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) ++n;
  return n;
}

size_t SkipOne(const char*, size_t) { return 1; }

}  // namespace

std::string ToGbk(std::string_view utf8) {
  return Convert("GB18030", "UTF-8", utf8, "?", SkipUtf8);
}

std::string FromGbk(std::string_view gbk) {
  return Convert("UTF-8", "GB18030", gbk, "\xEF\xBF\xBD", SkipOne);
}

std::u16string Utf16FromGbk(std::string_view gbk) {
  // The replacement is U+FFFD as little-endian bytes, matching the UTF-16LE output.
  const std::string bytes = Convert("UTF-16LE", "GB18030", gbk, "\xFD\xFF", SkipOne);
  std::u16string out;
  out.reserve(bytes.size() / 2);
  // Each pair of bytes becomes one code unit, low byte first; a trailing odd byte is dropped.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    out += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                 static_cast<unsigned char>(bytes[i + 1]) << 8);
  return out;
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) {
    out += '?';
  } else if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // Example: U+4E2D gives E4, then (0x4E2D>>6)&0x3F = 0x38 gives B8, then 0x2D gives AD.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

const std::string& Text(const char* utf8Literal) {
  static std::mutex lock;
  // Keyed by the pointer, not the text: the same words at two addresses get two entries. Map nodes
  // never move, so the returned references stay valid.
  static std::map<const char*, std::string> cache;
  std::lock_guard guard(lock);
  auto it = cache.find(utf8Literal);
  if (it == cache.end()) it = cache.emplace(utf8Literal, ToGbk(utf8Literal)).first;
  return it->second;
}

std::size_t GbkCharLength(std::string_view s, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  if (i >= s.size()) return 0;
  unsigned char lead = byte(i);
  // Bytes below 0x81, the byte 0xFF and a lead byte in the last position each count as one byte.
  if (lead < 0x81 || lead == 0xFF || i + 1 >= s.size()) return 1;
  unsigned char second = byte(i + 1);
  // GB18030 four-byte form: lead, digit, lead-range byte, digit.
  if (second >= 0x30 && second <= 0x39) {
    if (i + 3 < s.size() && byte(i + 2) >= 0x81 && byte(i + 2) <= 0xFE && byte(i + 3) >= 0x30 &&
        byte(i + 3) <= 0x39)
      return 4;
    return 1;
  }
  // Example: "中" in GBK is D6 D0; D0 is in 0x40..0xFE, so the length is 2.
  return (second >= 0x40 && second <= 0xFE && second != 0x7F) ? 2 : 1;
}

std::string_view GbkCut(std::string_view s, std::size_t maxBytes) {
  if (s.size() <= maxBytes) return s;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t n = GbkCharLength(s, i);
    // Example: "a中" cut to 2 bytes gives "a", since the two-byte character would end at byte 3.
    if (i + n > maxBytes) break;
    i += n;
  }
  return s.substr(0, i);
}

}  // namespace vedra
