#include "contacts/transfer/text_encoding.h"

#include <algorithm>
#include <cctype>

#include "platform/codec.h"

namespace vedra::transfer {
namespace {

unsigned char At(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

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

}  // namespace

bool IsValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = At(s, i);
    std::size_t n;
    unsigned min;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      n = 1, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3, min = 0x10000;
    } else {
      return false;
    }
    unsigned cp = c & (0x3F >> n);
    for (std::size_t k = 1; k <= n; ++k) {
      if (i + k >= s.size() || (At(s, i + k) & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (At(s, i + k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return false;
    i += n + 1;
  }
  return true;
}

TextEncoding DetectEncoding(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return TextEncoding::Utf8;
  if (bytes.starts_with("\xFF\xFE")) return TextEncoding::Utf16Le;
  if (bytes.starts_with("\xFE\xFF")) return TextEncoding::Utf16Be;
  const bool wide = std::any_of(bytes.begin(), bytes.end(),
                                [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  return wide && IsValidUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Gbk;
}

std::string RepairGbk(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = At(s, i);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    const std::size_t n = GbkCharLength(s, i);
    bool whole = false;
    if (n == 2) {
      const unsigned char t = At(s, i + 1);
      whole = c >= 0x81 && c <= 0xFE && ((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFE));
    } else if (n == 4) {
      whole = true;
    }
    if (whole) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      out += '?';
      ++i;
    }
  }
  return out;
}

std::optional<std::string> DecodeTextFile(std::string_view bytes) {
  switch (DetectEncoding(bytes)) {
    case TextEncoding::Utf16Le:
      return ToGbk(Utf16ToUtf8(bytes.substr(2), true));
    case TextEncoding::Utf16Be:
      return ToGbk(Utf16ToUtf8(bytes.substr(2), false));
    case TextEncoding::Utf8:
      if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
      if (bytes.find('\0') != std::string_view::npos) return std::nullopt;
      return ToGbk(bytes);
    case TextEncoding::Gbk:
      break;
  }
  if (bytes.find('\0') != std::string_view::npos) return std::nullopt;
  return RepairGbk(bytes);
}

std::string CharsetToGbk(std::string_view bytes, std::string_view charset) {
  const std::string name = Lower(charset);
  if (name == "gbk" || name == "gb2312" || name == "gb18030" || name == "cp936" ||
      name == "x-gbk" || name == "euc-cn")
    return RepairGbk(bytes);
  if (name.empty() && !IsValidUtf8(bytes)) return RepairGbk(bytes);
  return ToGbk(bytes);
}

}  // namespace vedra::transfer
