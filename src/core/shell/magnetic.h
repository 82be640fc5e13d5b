#pragma once
// The window magnet: while a registered window is dragged or resized, its edges snap to the
// work area and to the other registered windows closer than the snap distance, and the windows
// glued to it (touching it, directly or through each other) are carried along.
//
// The magnet knows windows only by an opaque handle and asks the platform about them through
// IMagnetDesktop, so its rules run without a display.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vedra {

using WindowHandle = std::uintptr_t;
inline constexpr WindowHandle kNoWindow = 0;

// Screen pixels; right and bottom are one past the last pixel.
struct MagnetRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  MagnetRect Shifted(int dx, int dy) const {
    return {left + dx, top + dy, right + dx, bottom + dy};
  }
  friend bool operator==(const MagnetRect&, const MagnetRect&) = default;
};

struct MagnetPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const MagnetPoint&, const MagnetPoint&) = default;
};

// Two rectangles touch when they neither overlap by more than an edge nor leave a gap, and share
// an edge line.
bool Touching(const MagnetRect& a, const MagnetRect& b);

// What the magnet needs from the desktop.
class IMagnetDesktop {
 public:
  virtual ~IMagnetDesktop() = default;
  virtual bool IsWindow(WindowHandle w) const = 0;
  virtual bool IsVisible(WindowHandle w) const = 0;
  virtual bool IsMaximized(WindowHandle w) const = 0;
  virtual MagnetRect WindowRect(WindowHandle w) const = 0;
  virtual MagnetRect WorkArea() const = 0;
  virtual MagnetPoint Cursor() const = 0;
  struct Move {
    WindowHandle window;
    int left;
    int top;
  };
  // Moves the windows together, keeping their sizes, without activating or raising them.
  virtual void MoveWindows(const std::vector<Move>& moves) = 0;
};

enum class SizingEdge { Left, Right, Top, TopLeft, TopRight, Bottom, BottomLeft, BottomRight };

// The window messages the magnet takes part in.
struct MagnetMessage {
  enum class Kind {
    PositionChanged,  // `showOrHide`: the change showed or hid the window
    MenuCommand,
    SystemCommand,  // `minimizeOrRestore`: the command was minimise or restore
    EnterSizeMove,
    ExitSizeMove,
    Sizing,  // `edge`, `rect` proposed and adjusted in place
    Moving,  // `rect` proposed and replaced in place
  };
  Kind kind = Kind::MenuCommand;
  bool showOrHide = false;
  bool minimizeOrRestore = false;
  SizingEdge edge = SizingEdge::Right;
  MagnetRect rect;
  int result = 0;
};

// Passes one message of `window` to the magnet; false when the magnet is gone. `handled` says
// that the rectangle was decided and the default handling must be skipped.
using MagnetCallback =
    std::function<bool(WindowHandle window, MagnetMessage& message, bool& handled)>;

class TMagnetic {
 public:
  explicit TMagnetic(IMagnetDesktop& desktop);
  ~TMagnetic();
  TMagnetic(const TMagnetic&) = delete;
  TMagnetic& operator=(const TMagnetic&) = delete;

  int SnapDistance() const { return snap_; }
  void SetSnapDistance(int pixels) { snap_ = pixels; }

  // Registers `window`, glued to `parent` when it touches it (kNoWindow: independent). Fails,
  // handing back no callback, for a window already registered, an invalid window or an invalid
  // parent.
  bool AddWindow(WindowHandle window, WindowHandle parent, MagnetCallback& callback);
  // 1 when the window was registered, else 0. Its children become independent.
  int RemoveWindow(WindowHandle window);

  // Handles one message of a registered window.
  void HandleMessage(WindowHandle window, MagnetMessage& message, bool& handled);

  void RecomputeGlue();

  struct Entry {
    WindowHandle window;
    WindowHandle parent;
    bool glued;
  };
  const std::vector<Entry>& entries() const { return entries_; }
  bool IsGlued(WindowHandle window) const;

 private:
  int IndexOf(WindowHandle w) const;  // 1-based, 0 when not registered
  bool Visible(std::size_t index) const;
  void EnterSizeMove(int index);
  void Sizing(int index, SizingEdge edge, MagnetRect& rect) const;
  void Moving(int index, MagnetRect& rect);
  void SnapAgainst(const MagnetRect& moving, const MagnetRect& target, int& dx, int& dy) const;

  IMagnetDesktop& desktop_;
  int snap_ = 10;
  std::vector<Entry> entries_;
  std::vector<MagnetRect> rects_;  // rects_[0] the work area, rects_[i] entry i
  MagnetPoint startCursor_;
  MagnetPoint grab_;
  MagnetPoint currentCursor_;
  MagnetPoint lastCursor_;
  MagnetRect startRect_;              // the moving window's rectangle when its move began
  std::shared_ptr<TMagnetic*> self_;  // callbacks hold it weakly: none reaches a destroyed magnet
};

}  // namespace vedra
