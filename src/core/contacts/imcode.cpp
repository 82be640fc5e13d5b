#include "contacts/imcode.h"

#include <array>

#include "contacts/imcode_table.h"

namespace vedra {
namespace {

// Row 0xA2 (enclosed and Roman numerals) by trail byte from 0xA1: the numeral's value, 0 for the
// codes that give a blank.
constexpr std::array<std::uint8_t, 94> kRowA2 = {
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0,  0,  0,  0,  0,  0,                   // A1-B0
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,  // B1-C4
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,  // C5-D8
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0,  0,                                   // D9-E4
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0,  0,                                   // E5-F0
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0,  0};                          // F1-FE

// Row 0xA6: Greek capitals (trail 0xA1-0xB8) and small letters (0xC1-0xD8), Alpha to Omega.
constexpr std::array<const char*, 24> kGreek = {"A ", "B ", "G ", "D ", "E ", "Z ", "E ", "TH",
                                                "I ", "K ", "L ", "M ", "N ", "X ", "O ", "P ",
                                                "R ", "S ", "T ", "U ", "PH", "KH", "PS", "O "};

bool IsAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char Upper(unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); }

bool IsFourByteGb18030(std::string_view text, std::size_t i) {
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  return i + 3 < text.size() && at(0) >= 0x81 && at(0) <= 0xFE && at(1) >= 0x30 && at(1) <= 0x39 &&
         at(2) >= 0x81 && at(2) <= 0xFE && at(3) >= 0x30 && at(3) <= 0x39;
}

// The few bytes the contact search needs, without a heap string. Counts every byte but keeps
// only the first eight: enough for the leading space and a whole piece (six bytes at most)
// appended below a limit of 2.
class ShortCode {
 public:
  ShortCode& operator+=(char c) {
    if (size_ < sizeof bytes_) bytes_[size_] = c;
    ++size_;
    return *this;
  }
  ShortCode& operator+=(const char* s) {
    while (*s) *this += *s++;
    return *this;
  }
  std::size_t size() const { return size_; }
  char operator[](std::size_t i) const { return bytes_[i]; }

 private:
  char bytes_[8] = {};
  std::size_t size_ = 0;
};

template <typename Out>
class Converter {
 public:
  Converter(int flags, Out& out) : flags_(flags), out_(out) {}

  void SingleByte(unsigned char c) {
    if ((flags_ & kIMKeepAll) || IsAsciiAlnum(c)) out_ += Upper(c);
  }

  void DoubleByte(unsigned char lead, unsigned char trail) {
    switch (lead) {
      case 0xA2:
        return RowA2(trail);
      case 0xA3:
        return FullWidth(trail);
      case 0xA6:
        return Greek(trail);
      default:
        return Syllable(IMSyllableNumber(lead, trail));
    }
  }

  void NoReading() { out_ += (flags_ & kIMMarkNoReading) ? "? " : " "; }

 private:
  void RowA2(unsigned char trail) {
    if (trail < 0xA1 || trail > 0xFE) return NoReading();
    unsigned value = kRowA2[trail - 0xA1];
    if (value == 0) {
      out_ += ' ';
    } else if (value < 10) {
      out_ += static_cast<char>('0' + value);
      out_ += ' ';
    } else {
      out_ += static_cast<char>('0' + value / 10);
      out_ += static_cast<char>('0' + value % 10);
    }
  }

  // Full-width ASCII keeps its letter case; anything but a digit or letter is a space unless every
  // character is kept. Codes of this row outside 0xA1-0xFE are no full-width characters
  // (user-defined area): kept as they are, they would give control or high bytes, so they get the
  // no-reading piece instead.
  void FullWidth(unsigned char trail) {
    auto c = static_cast<unsigned char>(trail - 0x80);
    if (IsAsciiAlnum(c)) {
      out_ += static_cast<char>(c);
    } else if (!(flags_ & kIMKeepAll)) {
      out_ += ' ';
    } else if (trail >= 0xA1 && trail <= 0xFE) {
      out_ += static_cast<char>(c);
    } else {
      NoReading();
    }
  }

  void Greek(unsigned char trail) {
    if (trail >= 0xA1 && trail <= 0xB8) {
      out_ += kGreek[trail - 0xA1];
    } else if (trail >= 0xC1 && trail <= 0xD8) {
      out_ += kGreek[trail - 0xC1];
    } else {
      NoReading();
    }
  }

  void Syllable(int number) {
    if (number == 0) return NoReading();
    std::string_view syllable = IMSyllable(number);
    if (!(flags_ & kIMWholeSyllable)) syllable = syllable.substr(0, 1);
    for (unsigned char c : syllable.substr(0, 6)) out_ += Upper(c);
  }

  int flags_;
  Out& out_;
};

// Appends the pieces of `text` to `out` (which holds the leading space) until `out` holds at
// least `limit` bytes: the rest would be cut anyway.
template <typename Out>
void Convert(std::string_view text, int flags, std::size_t limit, Out& out) {
  Converter<Out> convert(flags, out);
  std::size_t i = 0;
  while (i < text.size() && out.size() < limit) {
    auto c = static_cast<unsigned char>(text[i]);
    auto d = static_cast<unsigned char>(i + 1 < text.size() ? text[i + 1] : 0);
    if (c >= 0x81 && d >= 0x40) {
      convert.DoubleByte(c, d);
      i += 2;
    } else if (IsFourByteGb18030(text, i)) {
      // Characters outside GBK (text is converted with GB18030) have no reading; read byte by
      // byte, their digit bytes would turn into search digits.
      convert.NoReading();
      i += 4;
    } else {
      convert.SingleByte(c);
      i += 1;
    }
  }
}

}  // namespace

std::uint16_t IMSyllableNumber(unsigned char lead, unsigned char trail) {
  if (lead < imcode::kFirstLead || lead == 0xFF || trail < imcode::kFirstTrail || trail == 0xFF)
    return 0;
  return imcode::kCodeTable[(lead - imcode::kFirstLead) * imcode::kTrailsPerLead +
                            (trail - imcode::kFirstTrail)];
}

std::string_view IMSyllable(int number) {
  if (number < 1 || number > imcode::kSyllableCount) return {};
  return imcode::kSyllables[number - 1];
}

std::string GetIMCode(std::string_view text, int flags, int length) {
  std::string result = " ";
  if (flags < 0) return result;
  const std::size_t limit = length > 0 ? static_cast<std::size_t>(length) : 0;
  Convert(text, flags, limit, result);
  if (result.size() > limit) result.resize(limit);
  return result;
}

char IMSearchInitial(std::string_view text) {
  ShortCode code;
  code += ' ';
  Convert(text, kIMMarkNoReading, 2, code);
  // The code cut to two bytes is the leading space and at most one more, which trimming keeps
  // unless it is a blank or control byte.
  return code.size() >= 2 && static_cast<unsigned char>(code[1]) > ' ' ? code[1] : 0;
}

}  // namespace vedra
