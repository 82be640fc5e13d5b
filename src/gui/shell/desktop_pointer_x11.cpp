/*
 * Answers whether a pointer button is held. A source set by SetPointerButtonSource wins; next
 * comes the X display server's pointer state on the first screen's root window; only when that
 * cannot be had does Qt's own button state decide.
 */
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>

#include "shell/desktop_pointer.h"

namespace vedra {

namespace {

std::function<bool()>& Source() {
  static std::function<bool()> source;
  return source;
}

bool QueryX11(bool& held) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return false;
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  if (!screens.rem) return false;
  xcb_query_pointer_reply_t* reply =
      xcb_query_pointer_reply(c, xcb_query_pointer(c, screens.data->root), nullptr);
  if (!reply) return false;
  // Only buttons 1 to 3 count; the mask's other bits, such as held modifier keys, are ignored.
  held = reply->mask & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3);
  std::free(reply);
  return true;
}

}  // namespace

void SetPointerButtonSource(std::function<bool()> source) { Source() = std::move(source); }

bool PointerButtonHeld() {
  if (Source()) return Source()();
  bool held = false;
  if (QueryX11(held)) return held;
  return QGuiApplication::mouseButtons() != Qt::NoButton;
}

}  // namespace vedra
