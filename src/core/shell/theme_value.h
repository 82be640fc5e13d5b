#pragma once
// The theme colour as it travels in notification 1047 "backgroundcolor": "240|131|0|".
#include <optional>
#include <string>
#include <string_view>

#include "shell/theme.h"

namespace vedra {

inline constexpr const char* kBackgroundColor = "backgroundcolor";

// The colour a value names; none when it has fewer than three pieces or a piece that is not a
// whole number from 0 to 255, so that the current colour stays.
std::optional<Rgb> ParseThemeValue(std::string_view value);

std::string ThemeValue(const Rgb& colour);

// One entry of "颜色设置": the component name of the menu entry and the value it sends.
struct ThemePreset {
  const char* entry;
  Rgb colour;
};
// "颜色恢复" first, then the nine presets in menu order.
inline constexpr ThemePreset kThemePresets[] = {
    {"N43", {240, 131, 0}},   {"N45", {220, 163, 255}}, {"N46", {151, 218, 255}},
    {"N47", {0, 187, 255}},   {"N48", {186, 255, 76}},  {"N49", {255, 223, 125}},
    {"N50", {255, 127, 141}}, {"N53", {206, 197, 170}}, {"N54", {145, 112, 112}},
    {"N55", {255, 204, 204}},
};

// What a colour edit of the custom colour dialog holds when it is left.
struct ColourEditResult {
  enum class Kind { NotANumber, TooLarge, Accepted } kind;
  int position = 0;  // the track bar's new position, within 0..255
};
ColourEditResult CheckColourEdit(std::string_view text);

}  // namespace vedra
