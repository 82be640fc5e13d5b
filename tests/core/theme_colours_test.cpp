#include <gtest/gtest.h>

#include <string>

#include "shell/theme_colours.h"
#include "shell/theme_value.h"

using vedra::ContrastRatio;
using vedra::kThemePresets;
using vedra::RelativeLuminance;
using vedra::Rgb;
using vedra::TextColoursFor;

namespace {

std::string Name(const Rgb& c) {
  return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
}

TEST(ThemeContrast, LuminanceAndRatioMatchTheKnownFigures) {
  EXPECT_DOUBLE_EQ(RelativeLuminance({0, 0, 0}), 0.0);
  EXPECT_DOUBLE_EQ(RelativeLuminance({255, 255, 255}), 1.0);
  EXPECT_NEAR(ContrastRatio({0, 0, 0}, {255, 255, 255}), 21.0, 1e-9);
  EXPECT_NEAR(ContrastRatio({255, 255, 255}, {0, 0, 0}), 21.0, 1e-9);  // order does not matter
  EXPECT_NEAR(ContrastRatio({119, 119, 119}, {255, 255, 255}), 4.48, 0.01);
  // What the program used to draw: pure red on the default orange.
  EXPECT_NEAR(ContrastRatio({255, 0, 0}, {240, 131, 0}), 1.51, 0.01);
}

// Every theme the menu offers and some custom colours a user may pick, the hard ones among them
// (dark red under black menu text, mid grey where black and white read about equally).
TEST(ThemeContrast, EveryColourDrawnOnTheThemeReads) {
  std::vector<Rgb> themes;
  for (const auto& preset : kThemePresets) themes.push_back(preset.colour);
  for (const Rgb& custom : {Rgb{128, 0, 0}, Rgb{0, 0, 0}, Rgb{255, 255, 255}, Rgb{128, 128, 128},
                            Rgb{118, 118, 118}, Rgb{0, 0, 255}, Rgb{255, 0, 0}, Rgb{0, 128, 0}})
    themes.push_back(custom);
  ASSERT_EQ(themes.size(), 18u);
  for (const Rgb& bg : themes) {
    SCOPED_TRACE(Name(bg));
    const auto c = TextColoursFor(bg);
    EXPECT_GE(ContrastRatio(c.text, bg), 4.5);
    EXPECT_GE(ContrastRatio(c.menuText, bg), 4.5);
    EXPECT_GE(ContrastRatio(c.error, bg), 4.5) << Name(c.error);
    EXPECT_GE(ContrastRatio(c.hint, bg), 4.5) << Name(c.hint);
    EXPECT_GE(ContrastRatio(c.accent, {255, 255, 255}), 3.0) << Name(c.accent);
    // The error line stays a red wherever the background leaves room for one.
    if (ContrastRatio(c.error, c.text) > 1.0) {
      EXPECT_GT(c.error.red, c.error.green) << Name(c.error);
      EXPECT_EQ(c.error.green, c.error.blue) << Name(c.error);
    }
    // The tree header: the theme's hue on a pale tint of the theme.
    const Rgb tint = vedra::MixColours(bg, {255, 255, 255}, 0.75);
    EXPECT_GE(ContrastRatio(vedra::ReadableShade(bg, tint), tint), 4.5);
    // Text is black or white.
    EXPECT_TRUE(Name(c.text) == "0,0,0" || Name(c.text) == "255,255,255") << Name(c.text);
  }
}

TEST(ThemeContrast, TextTurnsLightOnDarkThemesAndErrorsStayRed) {
  struct Case {
    Rgb bg;
    Rgb text;
    bool errorVisiblyRed;
  } cases[] = {
      {{240, 131, 0}, {0, 0, 0}, true},      // the default orange
      {{145, 112, 112}, {0, 0, 0}, false},   // "巧克力": only a very dark red reads
      {{128, 0, 0}, {255, 255, 255}, true},  // dark red: black menu text did not read
      {{0, 0, 0}, {255, 255, 255}, true},   {{0, 0, 255}, {255, 255, 255}, true},
      {{255, 255, 255}, {0, 0, 0}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(Name(k.bg));
    const auto c = TextColoursFor(k.bg);
    EXPECT_EQ(Name(c.text), Name(k.text));
    if (k.errorVisiblyRed) {
      EXPECT_GE(c.error.red - c.error.green, 60) << Name(c.error);
    }
    // Notes are set apart from ordinary text where there is room for a red, too.
    if (k.errorVisiblyRed) {
      EXPECT_NE(Name(c.hint), Name(c.text));
    }
  }
}

}  // namespace
