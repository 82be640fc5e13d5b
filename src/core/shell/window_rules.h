#pragma once
// The working window's size rule. Within the window, the layouts keep the advertisement picture
// centred and the search box 4 pixels narrower than the header.
namespace vedra {

struct WindowSize {
  int width;
  int height;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// A width below 260 becomes 260, a height of 544 or less becomes 545.
WindowSize ApplyResizeRule(int requestedWidth, int requestedHeight);

// The main window's snap distance once it has been shown.
inline constexpr int kMainWindowSnapDistance = 15;

}  // namespace vedra
