#pragma once
// The main window's menu bar: "文件(&F)", "联系人(&C)", "工具(&T)" and "帮助(&H)", every entry
// named as its component. Entries that open a module function are wired here; entries whose forms
// and commands arrive later are present and disabled, so that the menus already read complete.
#include <QObject>

class QAction;
class QMenu;
class QMenuBar;

namespace vedra {

struct MainMenus {
  QMenu* file = nullptr;
  QMenu* contacts = nullptr;
  QMenu* tools = nullptr;
  QMenu* help = nullptr;
  QAction* N35 = nullptr;     // "注销(&E)", hidden until login
  QAction* N2 = nullptr;      // "重新登录(&R)", hidden until login
  QAction* N5 = nullptr;      // "退出(&Q)"
  QAction* N39 = nullptr;     // "用户设置" › "自动登录", a check item
  QAction* E2 = nullptr;      // "导出联系人(&E)..."
  QAction* I1 = nullptr;      // "导入联系人(&I)..."
  QAction* N22 = nullptr;     // "在线升级"
  QAction* N23 = nullptr;     // "版本更新", hidden: publishes a version at the gateway
  QAction* ProSet = nullptr;  // "程序设置": the network settings form, for support
};

MainMenus BuildMainMenus(QMenuBar* bar);

}  // namespace vedra
