/*
 * Chooses the hot keys by Qt's platform name. On xcb it uses the X11 grabber, or an unavailable
 * one saying the display cannot be reached; Wayland and any other platform get an unavailable one
 * with its reason.
 */
#include "shell/global_hotkeys.h"

#include <QGuiApplication>

namespace vedra {

std::unique_ptr<IGlobalHotKeys> CreateGlobalHotKeys(QObject* parent) {
  const QString platform = QGuiApplication::platformName();
  if (platform == "xcb") {
    if (auto keys = CreateX11HotKeys(parent)) return keys;
    return std::make_unique<UnavailableHotKeys>(
        QStringLiteral("无法连接到 X11 显示服务器，系统热键不可用。"), parent);
  }
  if (platform.startsWith("wayland"))
    return std::make_unique<UnavailableHotKeys>(
        QStringLiteral("当前桌面（Wayland）不允许程序截取全局按键，系统热键不可用。"
                       "请在桌面的键盘设置中为 Vedra 指定快捷键。"),
        parent);
  return std::make_unique<UnavailableHotKeys>(QStringLiteral("当前桌面不支持系统热键。"), parent);
}

}  // namespace vedra
