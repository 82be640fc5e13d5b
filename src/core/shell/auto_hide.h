#pragma once
// Edge auto-hide of the main window: pushed against the top or the right edge of the screen it
// slides out, leaving a 4-pixel strip, and slides back while the pointer is over it. Three 50 ms
// timers drive it; their state is the window's position and whether the reveal timer and the
// hide timer are on. Only the full screen width enters the rules, never the work area.
namespace vedra {

struct HidePosition {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const HidePosition&, const HidePosition&) = default;
};

inline constexpr int kAutoHideIntervalMs = 50;
inline constexpr int kAutoHideStep = 8;
inline constexpr int kAutoHideStrip = 4;

enum class DockEdge { None, Top, Right };

// Where a window counts as docked: at the top when its top is 3 or less, else at the right when
// its right edge reaches the screen's.
DockEdge DockedEdge(const HidePosition& p, int screenWidth);

class TAutoHide {
 public:
  bool revealOn() const { return revealOn_; }  // the reveal timer
  bool hideOn() const { return hideOn_; }      // the hide timer

  // The watch timer: the pointer over the window arms the reveal timer.
  void TriggerTick(bool pointerOverWindow);
  // The reveal timer: a docked window under the pointer slides fully in (the result), one not
  // under it arms the hide timer. A window that is not docked is left alone.
  HidePosition RevealTick(const HidePosition& p, int screenWidth, bool pointerOverWindow);
  // The hide timer: a window near the top slides up, one near the right edge slides right.
  HidePosition HideTick(const HidePosition& p, int screenWidth) const;

  // A left click on the tray icon while the window is docked: first click arms the reveal timer;
  // a second one pulls the window fully out and keeps it there until the pointer has been over
  // it and left it again.
  HidePosition TrayPull(const HidePosition& p, int screenWidth);

  // The tray icon can stop both timers.
  void Stop() { revealOn_ = hideOn_ = false; }

 private:
  bool revealOn_ = true;
  bool hideOn_ = true;
};

// What a left click on the tray icon does.
enum class TrayClickAction {
  Restore,       // the window is hidden in the tray: bring it back
  MinimizeAway,  // the window is shown normally: minimise it into the tray
  DockedPull,    // the window is docked at an edge: TAutoHide::TrayPull
};
TrayClickAction DecideTrayClick(bool shownOnTaskbar, const HidePosition& p, int screenWidth,
                                bool minimized);

}  // namespace vedra
