/*
 * Matches typed pinyin text against GBK names by tracking, as a bit set, every text position the
 * name's units can reach so far. Tables() builds the syllable spellings once, with the second
 * spelling for ü and an index by first letter. AppendNameUnits turns a name into units, and
 * StartOf sums up the first required unit for MayBeginWith's quick filter. The Pattern constructor
 * folds the text and precomputes, for each ASCII code, the non-ASCII codes and each syllable, the
 * positions where it applies. Run then advances the reached positions one unit at a time, writing
 * to scratch_ when the text needs more than one word.
 */
#include "contacts/pinyin_search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>

#include "contacts/pinyin_readings.h"

namespace vedra::pinyin {
namespace {

// A syllable as the text may spell it.
struct SyllableInfo {
  std::string spelling;
  std::string alternative;  // a second spelling of the same length, or empty
  bool twoLetterInitial = false;
};

// Syllables are indexed as in kSyllables. byFirstLetter lists, for each letter a to z, the
// syllable indices spelled from it, so the constructor tries only syllables that can start at a
// given text letter.
struct SyllableTables {
  std::vector<SyllableInfo> syllables;
  std::array<std::vector<std::uint16_t>, 26> byFirstLetter;
};

const SyllableTables& Tables() {
  // A function-local static is built on the first call, and C++ makes that first initialization
  // safe under concurrent calls.
  static const SyllableTables tables = [] {
    SyllableTables t;
    t.syllables.resize(kSyllableCount);
    for (std::size_t n = 0; n < kSyllableCount; ++n) {
      SyllableInfo& info = t.syllables[n];
      info.spelling = kSyllables[n];
      const std::string& s = info.spelling;
      // ü after j, q, x and y is written u; after l and n it is written v here, and "lue" and
      // "nue" are how keyboards spell "lve" and "nve".
      if (s.size() >= 2 && std::strchr("jqxy", s[0]) && (s[1] == 'u' || s[1] == 'v')) {
        info.alternative = s;
        info.alternative[1] = s[1] == 'u' ? 'v' : 'u';
      } else if (s == "lve" || s == "nve") {
        info.alternative = s;
        info.alternative[1] = 'u';
      }
      // True for "zhang" or "shi", false for two-letter syllables, so a lone "zh" is never taken
      // as both a whole syllable and an initial.
      info.twoLetterInitial = s.size() > 2 && s[1] == 'h' && std::strchr("zcs", s[0]);
      if (!s.empty() && s[0] >= 'a' && s[0] <= 'z')
        t.byFirstLetter[static_cast<std::size_t>(s[0] - 'a')].push_back(
            static_cast<std::uint16_t>(n));
    }
    return t;
  }();
  return tables;
}

// The same test as IsFourByteGb18030 in imcode.cpp, so this file splits text into characters
// exactly as GetIMCode does.
bool IsFourByte(std::string_view text, std::size_t i) {
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  return i + 3 < text.size() && at(0) >= 0x81 && at(0) <= 0xFE && at(1) >= 0x30 && at(1) <= 0x39 &&
         at(2) >= 0x81 && at(2) <= 0xFE && at(3) >= 0x30 && at(3) <= 0x39;
}

// The character at byte i, read as GetIMCode reads GBK: its code and its length in bytes.
std::uint32_t NextChar(std::string_view text, std::size_t i, std::size_t& length) {
  auto c = static_cast<unsigned char>(text[i]);
  auto d = static_cast<unsigned char>(i + 1 < text.size() ? text[i + 1] : 0);
  // At the end of the text d is 0, so a trailing lone byte of 0x81 or above is read as a one-byte
  // character.
  if (c >= 0x81 && d >= 0x40) {
    length = 2;
    return std::uint32_t(c) << 8 | d;
  }
  if (IsFourByte(text, i)) {
    length = 4;
    std::uint32_t code = 0;
    for (std::size_t k = 0; k < 4; ++k) code = code << 8 | static_cast<unsigned char>(text[i + k]);
    return code;
  }
  length = 1;
  return c;
}

// The ASCII character a character stands for: ASCII itself, full-width forms, the ideographic
// space, and the pinyin letters with tones (without them; ü as "v"). 0 for any other.
std::uint32_t FoldToAscii(std::uint32_t code) {
  if (code < 0x80) return code;
  // Full-width row: 0xA3C1 - 0xA380 = 0x41, 'A'.
  if (code >= 0xA3A1 && code <= 0xA3FE) return code - 0xA380;
  if (code == 0xA1A1) return ' ';
  // The 26 codes 0xA8A1 to 0xA8BA index the string, each giving its letter without tone.
  if (code >= 0xA8A1 && code <= 0xA8BA)
    return static_cast<unsigned char>("aaaaeeeeiiiioooouuuuvvvvve"[code - 0xA8A1]);
  return 0;
}

std::uint32_t Lower(std::uint32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
bool IsAsciiAlnum(std::uint32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The caller must have sized bits to hold position.
void Set(std::uint64_t* bits, std::size_t position) {
  bits[position / 64] |= std::uint64_t{1} << (position % 64);
}

// to |= (from & mask) << shift, for shifts of 1 to 63.
template <std::size_t N>
inline void OrShifted(std::uint64_t* to, const std::uint64_t* from, const std::uint64_t* mask,
                      unsigned shift, std::size_t words) {
  // N is a fixed word count, with 1 letting the loop unroll, or 0 to use the run-time words.
  const std::size_t n = N ? N : words;
  for (std::size_t w = 0; w < n; ++w) {
    const std::uint64_t x = from[w] & mask[w];
    to[w] |= x << shift;
    // Carries the bits shifted out of word w into word w+1. Bits past the last word are dropped.
    if (w + 1 < n) to[w + 1] |= x >> (64 - shift);
  }
}

template <std::size_t N>
inline bool AnyAnd(const std::uint64_t* a, const std::uint64_t* b, std::size_t words) {
  const std::size_t n = N ? N : words;
  std::uint64_t any = 0;
  for (std::size_t w = 0; w < n; ++w) any |= a[w] & b[w];
  return any != 0;
}

}  // namespace

void AppendNameUnits(std::string_view name, std::vector<NameUnit>& out) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < name.size(); i += length) {
    const std::uint32_t code = NextChar(name, i, length);
    NameUnit unit;
    if (const std::uint32_t ascii = FoldToAscii(code)) {
      unit.code = Lower(ascii);
      unit.optional = !IsAsciiAlnum(ascii);
    } else {
      unit.code = code;
      const std::uint32_t lead = code >> 8, trail = code & 0xFF;
      // Punctuation of row 0xA1 may be skipped. The ideographic space 0xA1A1 never gets here
      // because it is folded to ' ' above.
      if (length == 2 && lead == 0xA1) {
        unit.optional = true;  // the row of punctuation marks and symbols
      } else if (length == 2 && lead <= 0xFE && trail <= 0xFE) {
        unit.set = kSetOfCode[(lead - imcode::kFirstLead) * imcode::kTrailsPerLead +
                              (trail - imcode::kFirstTrail)];
      }
    }
    out.push_back(unit);
  }
}

NameStart StartOf(const NameUnit* units, std::size_t count) {
  NameStart start;
  const auto& tables = Tables();
  for (std::size_t k = 0; k < count; ++k) {
    const NameUnit& u = units[k];
    // Optional units are passed over but noted, since the text may begin with one of them.
    if (u.optional) {
      start.optionalBefore = true;
      continue;
    }
    start.first = u.code;
    if (u.code >= 'a' && u.code <= 'z') start.letters |= 1u << (u.code - 'a');
    if (u.set)
      for (std::uint16_t j = kSetStart[u.set - 1]; j < kSetStart[u.set]; ++j)
        start.letters |= 1u << (tables.syllables[kSetSyllables[j]].spelling[0] - 'a');
    break;
  }
  return start;
}

// For example, "Xi'an" gives codes x i ' ' a n, and "lu:e" gives l v e. Runs of spaces collapse
// into one.
Pattern::Pattern(std::string_view text) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < text.size(); i += length) {
    std::uint32_t c = NextChar(text, i, length);
    if (const std::uint32_t ascii = FoldToAscii(c)) c = Lower(ascii);
    if (c == '\t' || c == '\'') c = ' ';
    if (c == ' ') {
      if (!codes_.empty() && codes_.back() != ' ') codes_.push_back(' ');
    } else if (c == ':' && !codes_.empty() && codes_.back() == 'u') {
      codes_.back() = 'v';  // "lu:" is how a keyboard writes lü
    } else {
      codes_.push_back(c);
    }
  }
  if (!codes_.empty() && codes_.back() == ' ') codes_.pop_back();

  const std::size_t L = codes_.size();
  // Positions run from 0 to L inclusive, because L marks the end of the text. So L = 64 already
  // needs two words.
  words_ = L / 64 + 1;
  if (L == 0) return;
  ascii_.assign(128 * words_, 0);
  nonAscii_.assign(words_, 0);
  syllables_.assign(kSyllableCount * 3 * words_, 0);
  scratch_.assign(2 * words_, 0);
  for (std::size_t i = 0; i < L; ++i)
    Set(codes_[i] < 128 ? &ascii_[codes_[i] * words_] : nonAscii_.data(), i);

  const auto& tables = Tables();
  for (std::size_t i = 0; i < L; ++i) {
    if (codes_[i] < 'a' || codes_[i] > 'z') continue;
    for (std::uint16_t s : tables.byFirstLetter[codes_[i] - 'a']) {
      const SyllableInfo& info = tables.syllables[s];
      for (const std::string* spelling : {&info.spelling, &info.alternative}) {
        if (spelling->empty()) continue;
        std::size_t k = 0;
        // k counts matching letters. For the text "zhan" at i = 0, "zhang" stops at k = 4 with i+k
        // == L, so it is marked as cut by the end. "zhao" stops at k = 3 and gets only the
        // two-letter-initial mark.
        while (k < spelling->size() && i + k < L && codes_[i + k] == std::uint32_t((*spelling)[k]))
          ++k;
        if (k == spelling->size())
          Set(&syllables_[(s * 3 + 0) * words_], i);
        else if (i + k == L)
          Set(&syllables_[(s * 3 + 2) * words_], i);  // the text ends inside the syllable
        if (info.twoLetterInitial && k >= 2) Set(&syllables_[(s * 3 + 1) * words_], i);
      }
    }
  }
}

bool Pattern::MayBeginWith(const NameStart& start) const {
  if (codes_.empty()) return false;
  const std::uint32_t c = codes_[0];
  // A leading '?' takes any unit. Skippable units before the first required one let the text start
  // anywhere among them, so the filter cannot exclude the name.
  if (c == '?' || start.optionalBefore) return true;
  if (c >= 'a' && c <= 'z') return (start.letters >> (c - 'a')) & 1u;
  return start.first == c;
}

bool Pattern::Matches(const NameUnit* units, std::size_t count) const {
  if (codes_.empty()) return false;
  // The one-word case works on a stack array and leaves scratch_ untouched.
  return words_ == 1 ? Run<1>(units, count) : Run<0>(units, count);
}

template <std::size_t N>
bool Pattern::Run(const NameUnit* units, std::size_t count) const {
  const std::size_t W = N ? N : words_;
  std::uint64_t onStack[2];
  std::uint64_t* cur = N == 1 ? onStack : scratch_.data();
  std::uint64_t* next = cur + W;
  std::fill(cur, cur + W, 0);
  // Bit p set means the first p codes of the text have been taken.
  cur[0] = 1;  // at the text's first character
  const std::size_t L = codes_.size();
  const std::size_t endWord = L / 64;
  const std::uint64_t endBit = std::uint64_t{1} << (L % 64);
  const std::uint64_t* question = Ascii('?');
  const std::uint64_t* space = Ascii(' ');
  const auto& tables = Tables();

  for (std::size_t k = 0; k < count; ++k) {
    const NameUnit& u = units[k];
    std::fill(next, next + W, 0);
    // The unit itself.
    if (u.code < 128) {
      OrShifted<N>(next, cur, Ascii(u.code), 1, W);
    } else {
      for (std::size_t w = 0; w < W; ++w)
        for (std::uint64_t x = cur[w] & nonAscii_[w]; x; x &= x - 1) {
          const std::size_t p = w * 64 + static_cast<std::size_t>(std::countr_zero(x));
          if (codes_[p] == u.code) Set(next, p + 1);
        }
    }
    // A skippable unit may take nothing, so every reached position also stays reached.
    if (u.optional)
      for (std::size_t w = 0; w < W; ++w) next[w] |= cur[w];
    // Its readings.
    if (u.set) {
      for (std::uint16_t j = kSetStart[u.set - 1]; j < kSetStart[u.set]; ++j) {
        const std::size_t s = kSetSyllables[j];
        const SyllableInfo& info = tables.syllables[s];
        // A whole reading moves ahead by its length, its initial by 1, and zh/ch/sh by 2. Any
        // reached position where the text ends inside the reading jumps straight to the end bit.
        OrShifted<N>(next, cur, Masks(s, 0), static_cast<unsigned>(info.spelling.size()), W);
        OrShifted<N>(next, cur, Ascii(static_cast<unsigned char>(info.spelling[0])), 1, W);
        if (info.twoLetterInitial) OrShifted<N>(next, cur, Masks(s, 1), 2, W);
        if (AnyAnd<N>(cur, Masks(s, 2), W)) next[endWord] |= endBit;
      }
    }
    // A '?' in the text takes this unit, whatever it is.
    OrShifted<N>(next, cur, question, 1, W);
    // A space in the text may follow any unit (the text holds no two in a row).
    for (std::size_t w = 0; w < W; ++w) {
      const std::uint64_t x = next[w] & space[w];
      // A reached space costs no unit and is stepped over. One shift is enough because the text
      // never holds two spaces in a row.
      next[w] |= x << 1;
      if (w + 1 < W) next[w + 1] |= x >> 63;
    }
    // The end bit set means the whole text is used up, and the rest of the name does not matter.
    if (next[endWord] & endBit) return true;
    std::uint64_t any = 0;
    for (std::size_t w = 0; w < W; ++w) any |= next[w];
    // With no reached position left, no later unit can continue the match.
    if (!any) return false;
    std::swap(cur, next);
  }
  return false;
}

}  // namespace vedra::pinyin
