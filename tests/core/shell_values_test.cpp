/*
 * Tests the plain conversions behind the shell's settings, starting with hot-key values stored as
 * "|"-separated pieces. These are built from the hot-key dialog's text or from key presses in its
 * capture field, then parsed back for registration. Further tests cover the check that keeps one
 * hot key off the other's combinations, theme colours stored as "r|g|b|" with their presets, the
 * colour edit box, the minimum window size and the mapping from virtual keys to keysyms. Some
 * tests chain the conversions, so a value the dialog produces must parse to the key the main
 * window registers.
 */
#include <gtest/gtest.h>

#include <optional>

#include "platform/codec.h"
#include "shell/hotkey_value.h"
#include "shell/theme_value.h"
#include "shell/virtual_keys.h"
#include "shell/window_rules.h"

using namespace vedra;

// With two or three pieces, the modifier names must match in case and come in Ctrl, Alt, Shift
// order without repeats, and five pieces are refused. The code is the last piece and must be
// decimal: 0, 256, negatives, overflowing numbers, a letter and an empty piece are refused.
TEST(HotKeyValue, ParsesTheShapesThatRegister) {
  struct Case {
    const char* value;
    std::optional<HotKey> key;
  } cases[] = {
      {"Alt|69|", HotKey{kModAlt, 69}},
      {"Ctrl|88|", HotKey{kModControl, 88}},
      {"Shift|49|", HotKey{kModShift, 49}},
      {"Ctrl|Alt|88|", HotKey{kModControl | kModAlt, 88}},
      {"Ctrl|Shift|78|", HotKey{kModControl | kModShift, 78}},
      {"Alt|Shift|53|", HotKey{kModAlt | kModShift, 53}},
      {"x|y|z|65|", HotKey{7, 65}},     // four pieces: all three, names not looked at
      {"Alt|69", HotKey{kModAlt, 69}},  // without the closing "|"
      // Shapes that register nothing.
      {"", std::nullopt},
      {"206|", std::nullopt},  // "无" captured: one piece
      {"alt|69|", std::nullopt},
      {"Alt|Ctrl|88|", std::nullopt},  // pair out of order
      {"Shift|Alt|88|", std::nullopt},
      {"Ctrl|Ctrl|88|", std::nullopt},
      {"Alt|Ctrl|Shift|Win|65|", std::nullopt},
      {"Alt|E|", std::nullopt},
      {"Alt|0|", std::nullopt},
      {"Alt|256|", std::nullopt},
      {"Alt|-5|", std::nullopt},
      {"Alt|99999999999999999999|", std::nullopt},
      {"Alt||", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseHotKeyValue(c.value), c.key) << c.value;
}

// The value keeps the modifier words and replaces the last piece with the code of its first
// character, e.g. "Alt + D" gives 68 and "Ctrl + Shift + 5" gives 53.
TEST(HotKeyValue, FromTheDialogText) {
  struct Case {
    std::string text;
    const char* value;
  } cases[] = {
      {"Alt + E", "Alt|69|"},
      {"Alt + D", "Alt|68|"},
      {"Ctrl + Shift + 5", "Ctrl|Shift|53|"},
      {"Ctrl + Alt + Shift + Z", "Ctrl|Alt|Shift|90|"},
      {"Shift + AA", "Shift|65|"},  // only the first character after the last "+" counts
      {"Ctrl+", "67|"},  // the empty last piece is dropped: one piece, which registers nothing
      {"", ""},
      {Text("无"), "206|"},
  };
  for (const Case& c : cases) EXPECT_EQ(HotKeyValueFromText(c.text), c.value) << c.text;
  // What the dialog sends is what the main window registers.
  EXPECT_EQ(ParseHotKeyValue(HotKeyValueFromText("Ctrl + Shift + 5")),
            (HotKey{kModControl | kModShift, 53}));
  // Round trip from the default show/hide key: its display text, turned into a value and parsed,
  // gives back the same HotKey.
  EXPECT_EQ(ParseHotKeyValue(HotKeyValueFromText(HotKeyText(kDefaultMainHotKey))),
            kDefaultMainHotKey);
}

// With at least one modifier held and a letter or digit pressed, the field shows the held
// modifiers in Ctrl, Alt, Shift order and then the key, joined by " + ". With no modifier it
// empties, and a key of 0 or punctuation leaves the old text.
TEST(HotKeyValue, CaptureField) {
  struct Case {
    const char* name;
    bool ctrl, alt, shift;
    char key;
    const char* text;
  } cases[] = {
      {"no modifier empties", false, false, false, 'A', ""},
      {"Ctrl", true, false, false, 'X', "Ctrl + X"},
      {"Alt", false, true, false, '7', "Alt + 7"},
      {"Shift", false, false, true, 'A', "Shift + A"},
      {"Ctrl Alt", true, true, false, 'X', "Ctrl + Alt + X"},
      {"Ctrl Shift digit", true, false, true, '5', "Ctrl + Shift + 5"},
      {"Alt Shift", false, true, true, 'Q', "Alt + Shift + Q"},
      {"all three", true, true, true, 'M', "Ctrl + Alt + Shift + M"},
      {"other key keeps", true, false, false, 0, "before"},
      {"punctuation keeps", false, true, false, ';', "before"},
      {"modifier alone keeps", false, true, false, 0, "before"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CaptureFieldText("before", c.ctrl, c.alt, c.shift, c.key), c.text) << c.name;
}

TEST(HotKeyValue, ACombinationOfOneHotKeyIsRefusedForTheOther) {
  // The run so far: both defaults registered at login, then the new-message hot key moved to
  // Ctrl + 1 (Alt + D keeps working for it until the program ends).
  HotKeyBindings bound;
  bound.Bind(true, kDefaultMainHotKey);
  bound.Bind(false, kDefaultNewMessageHotKey);
  const HotKey ctrl1{kModControl, '1'};
  // Binding a new key keeps the earlier one on record, so both new-message keys count against the
  // show/hide hot key.
  bound.Bind(false, ctrl1);
  struct Case {
    const char* name;
    bool main;
    HotKey key;
    bool taken;
  } cases[] = {
      {"show/hide gets the new-message default", true, kDefaultNewMessageHotKey, true},
      {"show/hide gets the new-message key set later", true, ctrl1, true},
      {"new-message gets the show/hide default", false, kDefaultMainHotKey, true},
      {"show/hide gets its own default again", true, kDefaultMainHotKey, false},
      {"new-message gets its earlier key again", false, kDefaultNewMessageHotKey, false},
      {"same key, other modifiers", true, HotKey{kModAlt | kModShift, 'D'}, false},
      {"same modifiers, other key", true, HotKey{kModControl, '2'}, false},
      {"a free combination for the new-message hot key", false, HotKey{kModShift, 'E'}, false},
  };
  // TakenByOther looks only at the other hot key's record and needs modifiers and key to match
  // together; a hot key's own earlier keys are not taken.
  for (const Case& c : cases) EXPECT_EQ(bound.TakenByOther(c.main, c.key), c.taken) << c.name;

  // A new run (or new hot keys) starts from nothing.
  bound.Clear();
  EXPECT_FALSE(bound.TakenByOther(true, kDefaultNewMessageHotKey));
}

// A colour needs three decimal pieces from 0 to 255, and a leading "+" is allowed. Spaces,
// decimals, empty pieces, negatives and overflowing numbers are refused, and the trailing "|" is
// optional.
TEST(ThemeValue, ParsesOrKeepsTheColour) {
  struct Case {
    const char* value;
    std::optional<Rgb> colour;
  } cases[] = {
      {"240|131|0|", Rgb{240, 131, 0}},
      {"0|0|0|", Rgb{0, 0, 0}},
      {"255|255|255", Rgb{255, 255, 255}},
      {"1|2|3|4|", Rgb{1, 2, 3}},  // pieces after the third are not looked at
      {"+7|8|9|", Rgb{7, 8, 9}},
      {"", std::nullopt},
      {"240|131|", std::nullopt},
      {"240|x|0|", std::nullopt},
      {"240| 131|0|", std::nullopt},
      {"240|131.5|0|", std::nullopt},
      {"240||0|", std::nullopt},
      {"256|0|0|", std::nullopt},  // would wrap into another colour
      {"-1|0|0|", std::nullopt},
      {"99999999999999999999|0|0|", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = ParseThemeValue(c.value);
    // Presence is asserted first, so the components are compared only when both sides hold a
    // colour.
    ASSERT_EQ(got.has_value(), c.colour.has_value()) << c.value;
    if (got) {
      EXPECT_EQ(got->red, c.colour->red) << c.value;
      EXPECT_EQ(got->green, c.colour->green) << c.value;
      EXPECT_EQ(got->blue, c.colour->blue) << c.value;
    }
  }
}

TEST(ThemeValue, PresetsRoundTrip) {
  const char* values[] = {"240|131|0|",   "220|163|255|", "151|218|255|", "0|187|255|",
                          "186|255|76|",  "255|223|125|", "255|127|141|", "206|197|170|",
                          "145|112|112|", "255|204|204|"};
  // The preset table must hold exactly one entry per expected string, so a preset added without
  // its value fails here.
  ASSERT_EQ(std::size(kThemePresets), std::size(values));
  for (std::size_t i = 0; i < std::size(values); ++i) {
    // ThemeValue writes each component followed by "|", and each preset's value must parse back.
    EXPECT_EQ(ThemeValue(kThemePresets[i].colour), values[i]) << kThemePresets[i].entry;
    EXPECT_TRUE(ParseThemeValue(values[i])) << values[i];
  }
  EXPECT_STREQ(kThemePresets[0].entry, "N43");
}

// Whole numbers from 0 to 255 are accepted at that position, and above 255 is TooLarge. A negative
// number is accepted at position 0. Empty text, trailing letters and numbers too long to convert
// are NotANumber, and position is checked only for accepted text.
TEST(ThemeValue, ColourEdit) {
  using K = ColourEditResult::Kind;
  struct Case {
    const char* text;
    K kind;
    int position;
  } cases[] = {
      {"128", K::Accepted, 128},
      {"0", K::Accepted, 0},
      {"255", K::Accepted, 255},
      {"256", K::TooLarge, 0},
      {"300", K::TooLarge, 0},
      {"-20", K::Accepted, 0},
      {"", K::NotANumber, 0},
      {"12a", K::NotANumber, 0},
      {"99999999999999999999", K::NotANumber, 0},
  };
  for (const Case& c : cases) {
    const ColourEditResult r = CheckColourEdit(c.text);
    EXPECT_EQ(r.kind, c.kind) << c.text;
    if (c.kind == K::Accepted) {
      EXPECT_EQ(r.position, c.position) << c.text;
    }
  }
}

// Each dimension is raised separately to at least 260 wide and 545 high, e.g. 255 by 700 becomes
// 260 by 700; larger sizes pass unchanged.
TEST(WindowRules, ResizeRule) {
  struct Case {
    int w, h;
    WindowSize size;
  } cases[] = {
      {100, 100, {260, 545}}, {259, 544, {260, 545}}, {260, 545, {260, 545}},
      {261, 546, {261, 546}}, {400, 900, {400, 900}}, {255, 700, {260, 700}},
      {-5, 0, {260, 545}},
  };
  for (const Case& c : cases) EXPECT_EQ(ApplyResizeRule(c.w, c.h), c.size) << c.w << "x" << c.h;
}

// Letters map to their lowercase codes, e.g. 'E' (0x45) to 0x65; digits and the space keep their
// own codes, and a virtual key with no mapping gives 0.
TEST(VirtualKeys, KeysymsForGrabs) {
  struct Case {
    int vk;
    std::uint32_t keysym;
  } cases[] = {
      {'E', 0x65},
      {'D', 0x64},
      {'A', 0x61},
      {'Z', 0x7A},
      {'0', 0x30},
      {'9', 0x39},
      {0x70, 0xFFBE} /* F1 */,
      {0x7B, 0xFFC9} /* F12 */,
      {0x60, 0xFFB0} /* keypad 0 */,
      {0x20, 0x20},
      {0x2E, 0xFFFF},
      {0, 0},
      {0x5B, 0} /* the Windows key is no hot key */,
      {0xBA, 0},
      {206, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(KeysymForVirtualKey(c.vk), c.keysym) << c.vk;
}
