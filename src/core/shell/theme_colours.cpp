#include "shell/theme_colours.h"

#include <algorithm>
#include <cmath>

namespace vedra {

namespace {

double Linear(int channel) {
  const double c = std::clamp(channel, 0, 255) / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

// `from` moved the fraction `t` of the way to `to`, channels rounded.
Rgb Mix(const Rgb& from, const Rgb& to, double t) {
  auto one = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
  return {one(from.red, to.red), one(from.green, to.green), one(from.blue, to.blue)};
}

// The first colour on the way from `start` to `end` (black or white, the better of the two on
// `background`) that reads on `background`. Luminance changes monotonically along the way, and
// the better of black and white reads on every background, so the search always ends.
Rgb FirstReadable(const Rgb& start, const Rgb& end, const Rgb& background,
                  double wanted = kMinimumTextContrast) {
  constexpr int kSteps = 64;
  for (int i = 0; i <= kSteps; ++i) {
    const Rgb c = Mix(start, end, double(i) / kSteps);
    if (ContrastRatio(c, background) >= wanted) return c;
  }
  return end;
}

}  // namespace

double RelativeLuminance(const Rgb& c) {
  return 0.2126 * Linear(c.red) + 0.7152 * Linear(c.green) + 0.0722 * Linear(c.blue);
}

double ContrastRatio(const Rgb& a, const Rgb& b) {
  const double la = RelativeLuminance(a);
  const double lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Rgb ReadableShade(const Rgb& hue, const Rgb& background, double wanted) {
  const bool darkText = ContrastRatio(kBlack, background) >= ContrastRatio(kWhite, background);
  return FirstReadable(hue, darkText ? kBlack : kWhite, background, wanted);
}

Rgb MixColours(const Rgb& from, const Rgb& to, double t) { return Mix(from, to, t); }

ThemeTextColours TextColoursFor(const Rgb& background) {
  // Black and white cannot both fall short: at the luminance where they read equally well
  // (about 0.18) each has about 4.58:1.
  const bool darkText = ContrastRatio(kBlack, background) >= ContrastRatio(kWhite, background);
  const Rgb text = darkText ? kBlack : kWhite;
  ThemeTextColours out;
  out.text = text;
  out.menuText = text;
  // A strong red first, brought towards the text colour until it reads; on dark themes a light
  // red starts brighter than pure red would.
  out.error = FirstReadable(darkText ? Rgb{200, 0, 0} : Rgb{255, 110, 110}, text, background);
  // Secondary text: from halfway between the text and the background back towards the text.
  out.hint = FirstReadable(Mix(text, background, 0.5), text, background);
  // The theme's hue for lines and icons drawn on white (the search box's border, the envelopes):
  // darkened until it stands out from white by 3:1, what a line or an icon needs.
  out.accent = FirstReadable(background, kBlack, kWhite, 3.0);
  return out;
}

}  // namespace vedra
