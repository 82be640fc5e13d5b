#pragma once
// Where the notice window enters the screen, which way it slides and where it stops. All
// coordinates are relative to the top-left corner of the screen the notice appears on; right and
// bottom edges are exclusive (right = left + width).

namespace vedra {

struct NoticeRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

struct NoticeSlide {
  // 0: enters from the left, 1: from the right (both along the bottom of the screen),
  // 2: down from the top, 3: up from the bottom (both at the right of the screen).
  int side = 3;
  int startLeft = 0;
  int startTop = 0;
  int stepX = 0;
  int stepY = 0;

  NoticeRect tray;
  int screenWidth = 0;
  int screenHeight = 0;
  int width = 0;
  int height = 0;

  // The window, at (left, top), has passed the notification area on its side.
  bool Stopped(int left, int top) const;
  // The slide ends here: Stopped() once the window lies wholly on the screen along its path, or
  // at the latest when it reaches the far edge of the screen. So the notice never stops out of
  // sight and never runs off the other side, whatever rectangle it was given.
  bool Finished(int left, int top) const;
};

// Picks the side from the notification area `tray` and the screen size, and the start position
// and per-tick step for a window of `width` x `height`.
NoticeSlide PlanNoticeSlide(NoticeRect tray, int screenWidth, int screenHeight, int width,
                            int height);

// A stand-in for the notification area when the desktop does not tell where it is: the task-bar
// strip between the screen and its work area on the side where the strip is widest, else an empty
// rectangle at the bottom-right corner (the usual upward slide).
NoticeRect TaskBarStrip(NoticeRect screen, NoticeRect workArea);

}  // namespace vedra
