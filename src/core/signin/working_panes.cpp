/*
 * Works out the working panes' window geometry from the stored user record or from the screen
 * size, and updates the list of remembered numbers after a login. Both functions depend only on
 * their arguments.
 */
#include "signin/working_panes.h"

#include <algorithm>
#include <charconv>

namespace vedra {
namespace {

constexpr std::size_t kMainformWidth = 14;

// Accepts only text that from_chars reads to its end as an int. "12px", an empty text or a value
// beyond int gives nullopt, and "-5" gives -5.
std::optional<int> Whole(const std::string& text) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

WindowGeometry PanesGeometry(const std::optional<Record>& userRecord, ScreenSize screen) {
  // Needs columns 14 to 17 to exist (at least 18 columns) and column 14 to be non-empty. Top and
  // left may be zero or negative.
  if (userRecord && userRecord->size() >= kMainformWidth + 4 &&
      !(*userRecord)[kMainformWidth].empty()) {
    const auto width = Whole((*userRecord)[kMainformWidth]);
    const auto height = Whole((*userRecord)[kMainformWidth + 1]);
    const auto top = Whole((*userRecord)[kMainformWidth + 2]);
    const auto left = Whole((*userRecord)[kMainformWidth + 3]);
    // A record spoilt by hand or by another program falls back to the default, not to a window
    // of no size.
    if (width && height && top && left && *width > 0 && *height > 0)
      return {*width, *height, *top, *left};
  }
  WindowGeometry g;
  g.width = kPanesWidth;
  g.height = kPanesHeight;
  // For a screen 1920 wide: (1920 − 260 − 688) / 2 + 688 = 486 + 688 = 1174, which leaves room for
  // the function window at 486.
  g.left = (screen.width - g.width - kFunctionWindowWidth) / 2 + kFunctionWindowWidth;
  g.top = (screen.height - g.height) / 2;
  return g;
}

std::vector<std::string> RememberNumber(std::vector<std::string> numbers, const std::string& number,
                                        bool remember) {
  // std::erase removes every copy of the number, so a number entered again moves to the end, and
  // an unticked box drops it.
  std::erase(numbers, number);
  if (remember) numbers.push_back(number);
  return numbers;
}

}  // namespace vedra
