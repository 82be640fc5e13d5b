#pragma once
// The working window's size rule and the positions that follow from its size.
namespace vedra {

struct ResizeOutcome {
  int width;
  int height;
  int advertLeft;   // left of the advertisement picture, centred less 4 pixels
  int searchWidth;  // the search box, 4 pixels narrower than the header
};

// A width below 260 becomes 260, a height of 544 or less becomes 545.
ResizeOutcome ApplyResizeRule(int requestedWidth, int requestedHeight, int headerWidth,
                              int advertWidth);

// The main window's snap distance once it has been shown.
inline constexpr int kMainWindowSnapDistance = 15;

}  // namespace vedra
