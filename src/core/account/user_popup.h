#pragma once
// The user pop-up `TFormUserInfo`: what it shows, its picture buttons, where it stands, and when
// it closes. Texts GBK.
#include <array>
#include <string>

namespace vedra {

class TFrameLocalDataSmsGw;

struct UserInfoText {
  std::string number, name, phone, email;
};
// The signed-in user's data from the local user record (number alone when there is none).
UserInfoText ReadUserInfo(TFrameLocalDataSmsGw& store, const std::string& isdn);

// A picture button of the pop-up: the function it opens through notification 1046. A button
// without a hint is hidden.
struct PopupButton {
  const char* hint;  // UTF-8; empty: hidden
  const char* module;
  const char* function;
};
inline constexpr std::array<PopupButton, 10> kPopupButtons = {{
    {"新建短信", "Module1", "Func_msgnew"},
    {"", "Module11", "Func_msgrecv"},
    {"已发短信", "Module12", "Func_msgsend"},
    {"草稿箱", "Module13", "Func_msgdraft"},
    {"预约短信", "Module14", "Func_msgapointment"},
    {"", "Module15", "Func_msgrecycle"},
    {"修改密码", "Module6", "Func_Funpwdupdate"},
    {"用户资料", "Module61", "Func_Funuserinfo"},
    {"系统推荐", "Module4", "Func_Clssys"},
    {"常用短语", "Module41", "Func_Clsprt"},
}};

// Hover delays and the pop-up's own timers, in milliseconds.
inline constexpr int kHoverDelayMs = 1000;  // TimerUserInfoExist
inline constexpr int kHoverTickMs = 10;     // TimerUserInfo
inline constexpr int kPointerCheckMs = 50;  // the pop-up's check of the pointer
inline constexpr int kCloseDelayMs = 500;   // the pop-up's closing timer
inline constexpr int kPopupLeftOffset = 280;

struct ScreenPoint {
  int x = 0, y = 0;
};
// Where the pop-up's top-left corner goes: level with the top of the user area, 280 pixels left
// of its left edge, and moved back onto the screen's available area when that would leave it
// (the main window docked at the left edge).
ScreenPoint PopupPosition(ScreenPoint userAreaTopLeft, int popupWidth, int popupHeight,
                          int screenLeft, int screenTop, int screenRight, int screenBottom);

}  // namespace vedra
