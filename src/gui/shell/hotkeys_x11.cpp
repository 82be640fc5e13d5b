// System-wide hot keys on X11: passive key grabs on the root window, seen through Qt's native
// event filter.
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <vector>

#include "shell/global_hotkeys.h"
#include "shell/virtual_keys.h"

namespace vedra {

namespace {

constexpr std::uint16_t kNumLock = XCB_MOD_MASK_2;
constexpr std::uint16_t kCapsLock = XCB_MOD_MASK_LOCK;
// Num Lock and Caps Lock count as part of the state: a combination is grabbed with each of them.
constexpr std::uint16_t kLockVariants[] = {0, kNumLock, kCapsLock, kNumLock | kCapsLock};
// Match compares only Shift, Control and Mod1. For example, Alt pressed with Num Lock on gives
// Mod1|Mod2, which masks to Mod1.
constexpr std::uint16_t kRelevant = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

// Turns the program's modifier flags into X masks, with Alt as Mod1.
std::uint16_t X11Modifiers(unsigned flags) {
  std::uint16_t m = 0;
  if (flags & kModAlt) m |= XCB_MOD_MASK_1;
  if (flags & kModControl) m |= XCB_MOD_MASK_CONTROL;
  if (flags & kModShift) m |= XCB_MOD_MASK_SHIFT;
  return m;
}

class X11HotKeys : public IGlobalHotKeys, public QAbstractNativeEventFilter {
 public:
  // Installs itself as a native event filter so that key events from its grabs reach
  // nativeEventFilter; the key-symbol table is made once for all lookups.
  X11HotKeys(xcb_connection_t* c, xcb_window_t root, QObject* parent)
      : IGlobalHotKeys(parent), c_(c), root_(root), symbols_(xcb_key_symbols_alloc(c)) {
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
      dispatcher->installNativeEventFilter(this);
  }
  // Teardown order: the filter is removed first, then the grabs, then the key-symbol table that
  // Register needs.
  ~X11HotKeys() override {
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
      dispatcher->removeNativeEventFilter(this);
    UnregisterAll();
    if (symbols_) xcb_key_symbols_free(symbols_);
  }

  bool Available() const override { return true; }
  QString UnavailableReason() const override { return {}; }

  bool Register(HotKeyAction action, const HotKey& key) override {
    const std::uint32_t keysym = KeysymForVirtualKey(key.keyCode);
    // A keysym of 0 means the virtual key has no X counterpart.
    if (!symbols_ || keysym == 0) return false;
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, keysym);
    if (!codes) return false;
    // Only the first keycode that carries the keysym is grabbed.
    const xcb_keycode_t code = codes[0];
    free(codes);
    if (code == XCB_NO_SYMBOL) return false;
    const std::uint16_t mods = X11Modifiers(key.modifiers);
    std::vector<xcb_void_cookie_t> cookies;
    // All four requests go out before any is checked. Each uses owner events and asynchronous
    // pointer and keyboard modes.
    for (std::uint16_t extra : kLockVariants)
      cookies.push_back(xcb_grab_key_checked(c_, 1, root_, mods | extra, code, XCB_GRAB_MODE_ASYNC,
                                             XCB_GRAB_MODE_ASYNC));
    bool refused = false;
    // Every cookie is checked, so each error reply is freed and not just the first.
    for (xcb_void_cookie_t cookie : cookies)
      if (xcb_generic_error_t* error = xcb_request_check(c_, cookie)) {
        refused = true;
        free(error);
      }
    if (refused) {
      // Another program holds the combination: release what was taken of it.
      for (std::uint16_t extra : kLockVariants) xcb_ungrab_key(c_, code, root_, mods | extra);
      xcb_flush(c_);
      return false;
    }
    // mods is stored without lock bits, the form Match compares against.
    grabs_.push_back({action, code, mods});
    xcb_flush(c_);
    return true;
  }

  void UnregisterAll() override {
    for (const Grab& g : grabs_)
      for (std::uint16_t extra : kLockVariants) xcb_ungrab_key(c_, g.code, root_, g.mods | extra);
    grabs_.clear();
    xcb_flush(c_);
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client; with it masked off, such events count as
    // well.
    const std::uint8_t kind = event->response_type & ~0x80;
    if (kind == XCB_KEY_RELEASE) {
      auto* key = reinterpret_cast<xcb_key_release_event_t*>(event);
      // Releases of a grabbed combination are consumed and remembered by keycode and time.
      if (Match(key->detail, key->state)) {
        lastRelease_ = {key->detail, key->time};
        return true;
      }
      return false;
    }
    if (kind != XCB_KEY_PRESS) return false;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    const Grab* grab = Match(key->detail, key->state);
    if (!grab) return false;
    // Auto-repeat sends a release and a press with the same time stamp: one action per press.
    if (lastRelease_.code == key->detail && lastRelease_.time == key->time) return true;
    // Reached only for a press that is not auto-repeat. For example, holding Alt+E gives a press
    // at time 100, then a release and a press both at 500 for each repeat. The press at 500 meets
    // lastRelease_ and is only consumed.
    emit activated(grab->action);
    return true;
  }

 private:
  struct Grab {
    HotKeyAction action;
    xcb_keycode_t code;
    std::uint16_t mods;
  };
  const Grab* Match(xcb_keycode_t code, std::uint16_t state) const {
    // The match is exact after masking, so an Alt+E grab does not answer to Ctrl+Alt+E; with two
    // equal grabs the first one wins.
    for (const Grab& g : grabs_)
      if (g.code == code && g.mods == (state & kRelevant)) return &g;
    return nullptr;
  }

  xcb_connection_t* c_;
  xcb_window_t root_;
  xcb_key_symbols_t* symbols_;
  std::vector<Grab> grabs_;
  struct {
    xcb_keycode_t code = 0;
    xcb_timestamp_t time = 0;
  } lastRelease_;
};

}  // namespace

// Returns null when Qt has no X11 connection or the display has no screen; keys are grabbed on the
// first screen's root window.
std::unique_ptr<IGlobalHotKeys> CreateX11HotKeys(QObject* parent) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return nullptr;
  const xcb_setup_t* setup = xcb_get_setup(c);
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
  if (!screens.rem) return nullptr;
  return std::make_unique<X11HotKeys>(c, screens.data->root, parent);
}

}  // namespace vedra
