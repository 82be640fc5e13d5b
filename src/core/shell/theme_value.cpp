#include "shell/theme_value.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "localdata/split.h"

namespace vedra {

namespace {

std::optional<long long> WholeNumber(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  long long n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

}  // namespace

std::optional<Rgb> ParseThemeValue(std::string_view value) {
  const std::vector<std::string> pieces = SplitFields(value);
  if (pieces.size() < 3) return std::nullopt;
  int channel[3];
  for (int i = 0; i < 3; ++i) {
    const auto n = WholeNumber(pieces[i]);
    // A channel beyond a byte would wrap into some other colour: keep the current one instead.
    if (!n || *n < 0 || *n > 255) return std::nullopt;
    channel[i] = static_cast<int>(*n);
  }
  return Rgb{channel[0], channel[1], channel[2]};
}

std::string ThemeValue(const Rgb& c) {
  return std::to_string(c.red) + "|" + std::to_string(c.green) + "|" + std::to_string(c.blue) + "|";
}

ColourEditResult CheckColourEdit(std::string_view text) {
  const auto n = WholeNumber(text);
  if (!n) return {ColourEditResult::Kind::NotANumber};
  if (*n >= 256) return {ColourEditResult::Kind::TooLarge};
  // A negative number passes the test against 256; the bar cannot go below its minimum.
  return {ColourEditResult::Kind::Accepted, static_cast<int>(std::max<long long>(*n, 0))};
}

}  // namespace vedra
