#pragma once
// Full-pinyin matching of a typed text against a name, for the contact search.
//
// A name is a row of units, one a character. The text matches when, reading the name from its
// first unit, every unit in turn takes the next piece of the text, until the text is used up
// (the rest of the name may follow). A unit takes:
//   - a Chinese character: one of its readings (pinyin_readings.h) whole ("zhang"), its first
//     letter ("z"), or for zh/ch/sh its first two letters ("zh"); the reading that the text ends
//     in may be cut anywhere ("zha" for the last character typed so far); or the character itself;
//   - an ASCII letter or digit (or its full-width form): itself, letters in any case;
//   - a space or punctuation mark: itself, or nothing (the name's "Li Lei" matches "lilei");
//   - any other character: itself only;
//   - a "?" in the text takes any one unit.
// A space in the text (also "'", as in "xi'an") may stand between any two units. The text is read
// without tones and in any case: "ü" (also "u:" and toned pinyin letters) is read as its plain
// letter, "v" for ü; "lue" and "nue" also take the readings "lve" and "nve".
//
// Matching costs time linear in the name for a text of up to 63 characters, and linear in the
// name times the text's length in 64-character words beyond that: the text's positions reached
// so far are one bit set, moved on by a few word operations per unit. No text can make it try
// ways of cutting the text one by one.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vedra::pinyin {

// One character of a name.
struct NameUnit {
  // ASCII letters in lower case, digits and other ASCII as they are (full-width forms and
  // toned pinyin letters folded to ASCII); a double-byte character as lead << 8 | trail; a
  // four-byte character as its bytes; a lone byte 0x80-0xFF as itself.
  std::uint32_t code = 0;
  std::uint16_t set = 0;  // reading set (pinyin_readings.h); 0: none
  bool optional = false;  // a space or punctuation mark: may be left out
};

// Appends the units of the GBK `name` to `out`.
void AppendNameUnits(std::string_view name, std::vector<NameUnit>& out);

// The letters (bit k for 'a' + k) and code of a name's first unit that cannot be left out, and
// whether a unit that can comes before it, for Pattern::MayBeginWith.
struct NameStart {
  std::uint32_t letters = 0;
  std::uint32_t first = 0;
  bool optionalBefore = false;
};
NameStart StartOf(const NameUnit* units, std::size_t count);

// A typed text, prepared once for matching against many names. Not to be shared between threads.
class Pattern {
 public:
  explicit Pattern(std::string_view gbkText);

  // The text as matched: one code a character (as NameUnit::code), without leading, trailing or
  // repeated spaces. Empty: nothing to match, and Matches is false.
  const std::vector<std::uint32_t>& codes() const { return codes_; }

  bool Matches(const NameUnit* units, std::size_t count) const;
  bool Matches(const std::vector<NameUnit>& units) const {
    return Matches(units.data(), units.size());
  }

  // False when a name that begins so cannot match: a quick test before Matches.
  bool MayBeginWith(const NameStart& start) const;

 private:
  template <std::size_t N>
  bool Run(const NameUnit* units, std::size_t count) const;
  const std::uint64_t* Ascii(std::uint32_t c) const { return &ascii_[c * words_]; }
  const std::uint64_t* Masks(std::size_t syllable, int which) const {
    return &syllables_[(syllable * 3 + static_cast<std::size_t>(which)) * words_];
  }

  std::vector<std::uint32_t> codes_;
  std::size_t words_ = 1;  // 64-bit words a set of positions 0 to codes_.size() takes
  // Positions of each ASCII code (128 sets), of the non-ASCII characters, and for every syllable
  // three sets: where it stands whole, where its two-letter initial stands, and where the text
  // ends inside it.
  std::vector<std::uint64_t> ascii_;
  std::vector<std::uint64_t> nonAscii_;
  std::vector<std::uint64_t> syllables_;
  mutable std::vector<std::uint64_t> scratch_;
};

}  // namespace vedra::pinyin
