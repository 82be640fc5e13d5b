#pragma once
// The one colour every window of the program follows.
namespace vedra {

struct Rgb {
  int red;
  int green;
  int blue;
};

inline constexpr Rgb kDefaultThemeColour{240, 131, 0};

// The login window's fixed size; the working window never gets smaller.
inline constexpr int kMainWindowWidth = 260;
inline constexpr int kMainWindowHeight = 545;

}  // namespace vedra
