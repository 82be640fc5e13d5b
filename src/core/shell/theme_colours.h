#pragma once
// The colours drawn on the theme colour: every one of them keeps a contrast of at least 4.5:1
// against it (relative luminance and contrast ratio as the web's accessibility guidelines
// define them), whatever colour the user picks.
#include "shell/theme.h"

namespace vedra {

inline constexpr double kMinimumTextContrast = 4.5;

// 0 for black, 1 for white; sRGB channels linearised.
double RelativeLuminance(const Rgb& c);
// (lighter + 0.05) / (darker + 0.05): from 1 (same luminance) to 21 (black on white).
double ContrastRatio(const Rgb& a, const Rgb& b);

struct ThemeTextColours {
  Rgb text;      // ordinary labels: black or white, whichever reads better
  Rgb error;     // error lines: a red, darkened on light themes and lightened on dark ones
  Rgb hint;      // notes and secondary text: halfway to the background where that still reads
  Rgb menuText;  // the menu bar's entries
  Rgb accent;    // lines and icons drawn in the theme's own hue (borders, envelopes)
};
ThemeTextColours TextColoursFor(const Rgb& background);

// `hue` darkened (or, on a dark background, lightened) just enough to reach `wanted` contrast on
// `background`: text in the theme's hue on a pale tint of it, such as the contact tree's header.
Rgb ReadableShade(const Rgb& hue, const Rgb& background, double wanted = kMinimumTextContrast);
// `from` moved the fraction `t` (0..1) of the way to `to`.
Rgb MixColours(const Rgb& from, const Rgb& to, double t);

}  // namespace vedra
