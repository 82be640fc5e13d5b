/*
 * Builds the File, Contacts, Tools and Help menus on the bar and returns in MainMenus the actions
 * the caller needs. Each action carries an object name. Entry leaves the action unconnected, Later
 * adds it disabled, and Opens connects it to OpenEntryPoint with that name. Folder makes a Tools
 * submenu holding one opening entry and one disabled entry.
 */
#include "shell/main_menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "shell/entry_points.h"

namespace vedra {

namespace {

QAction* Entry(QMenu* menu, const char* name, const QString& text) {
  QAction* a = menu->addAction(text);
  a->setObjectName(name);
  return a;
}

// An entry whose form or command is not part of the program yet.
QAction* Later(QMenu* menu, const char* name, const QString& text) {
  QAction* a = Entry(menu, name, text);
  a->setEnabled(false);
  return a;
}

// An entry that opens the module function of its entry point.
QAction* Opens(QMenu* menu, const char* name, const QString& text) {
  QAction* a = Entry(menu, name, text);
  // The action is the connection's context, so the connection ends with the action. name points at
  // a string literal in every call here, and a literal outlives both.
  QObject::connect(a, &QAction::triggered, a, [name] { OpenEntryPoint(name); });
  return a;
}

QMenu* Submenu(QMenu* parent, const char* name, const QString& title) {
  QMenu* m = parent->addMenu(title);
  m->setObjectName(name);
  return m;
}

// A message folder of the Tools menu: "查看" opens its function, "清空本月" clears this month.
QMenu* Folder(QMenu* tools, const char* name, const QString& title, const char* view,
              const char* clear) {
  QMenu* m = Submenu(tools, name, title);
  Opens(m, view, QStringLiteral("查看"));
  Later(m, clear, QStringLiteral("清空本月"));
  return m;
}

}  // namespace

MainMenus BuildMainMenus(QMenuBar* bar) {
  MainMenus menus;
  bar->setObjectName("MainMenu");

  menus.file = bar->addMenu(QStringLiteral("文件(&F)"));
  menus.file->setObjectName("MenuFile");
  // Log out and log in again are hidden from the start; MainMenus keeps both.
  menus.N35 = Entry(menus.file, "N35", QStringLiteral("注销(&E)"));
  menus.N2 = Entry(menus.file, "N2", QStringLiteral("重新登录(&R)"));
  menus.N35->setVisible(false);
  menus.N2->setVisible(false);
  menus.file->addSeparator();
  menus.N5 = Entry(menus.file, "N5", QStringLiteral("退出(&Q)"));

  menus.contacts = bar->addMenu(QStringLiteral("联系人(&C)"));
  menus.contacts->setObjectName("MenuContacts");
  menus.E2 = Entry(menus.contacts, "E2", QStringLiteral("导出联系人(&E)..."));
  menus.I1 = Entry(menus.contacts, "I1", QStringLiteral("导入联系人(&I)..."));
  menus.contacts->addSeparator();
  // N42, like N20 below, is kept in no field of MainMenus and is left unconnected here.
  Entry(menus.contacts, "N42", QStringLiteral("新增联系人(&A)"));
  menus.contacts->addSeparator();
  Later(menus.contacts, "C2", QStringLiteral("删除所有组(&C)"));

  menus.tools = bar->addMenu(QStringLiteral("工具(&T)"));
  menus.tools->setObjectName("MenuTools");
  QMenu* colours = Submenu(menus.tools, "MenuColours", QStringLiteral("颜色设置"));
  Later(colours, "N43", QStringLiteral("颜色恢复"));
  colours->addSeparator();
  // Nine colour presets, each added disabled by Later.
  const std::pair<const char*, QString> presets[] = {
      {"N45", QStringLiteral("贵族紫")}, {"N46", QStringLiteral("水晶蓝")},
      {"N47", QStringLiteral("天际蓝")}, {"N48", QStringLiteral("苹果绿")},
      {"N49", QStringLiteral("沙漠黄")}, {"N50", QStringLiteral("玫瑰红")},
      {"N53", QStringLiteral("雅典灰")}, {"N54", QStringLiteral("巧克力")},
      {"N55", QStringLiteral("粉红色")}};
  for (const auto& [name, text] : presets) Later(colours, name, text);
  colours->addSeparator();
  // The custom colour entry is disabled, like every entry of the colour submenu.
  Later(colours, "N52", QStringLiteral("自定义"));
  Later(menus.tools, "N56", QStringLiteral("热键设置"));
  Entry(menus.tools, "N20", QStringLiteral("修改密码"));
  menus.tools->addSeparator();
  Folder(menus.tools, "MenuSent", QStringLiteral("已发短信"), "N59", "N13");
  Folder(menus.tools, "MenuDrafts", QStringLiteral("草 稿 箱"), "N60", "N14");
  Folder(menus.tools, "MenuScheduled", QStringLiteral("预约短信"), "N61", "N15");
  // Two folders that are never shown; their entries keep their names all the same.
  Folder(menus.tools, "MenuPhrases", QStringLiteral("常用短语"), "N57", "N25")
      ->menuAction()
      ->setVisible(false);
  Folder(menus.tools, "MenuInbox", QStringLiteral("收 件 箱"), "N58", "N28")
      ->menuAction()
      ->setVisible(false);
  menus.tools->addSeparator();
  QMenu* user = Submenu(menus.tools, "MenuUserSettings", QStringLiteral("用户设置"));
  // N39 is handed back unconnected, like most entries stored in MainMenus.
  menus.N39 = Entry(user, "N39", QStringLiteral("自动登录"));
  // Checkable, so the entry holds an on/off state of its own.
  menus.N39->setCheckable(true);

  menus.help = bar->addMenu(QStringLiteral("帮助(&H)"));
  menus.help->setObjectName("MenuHelp");
  // The only Help entry connected here, to the entry point of its own name.
  Opens(menus.help, "N30", QStringLiteral("使用帮助(&M)"));
  menus.N22 = Entry(menus.help, "N22", QStringLiteral("在线升级"));
  menus.N23 = Entry(menus.help, "N23", QStringLiteral("版本更新"));
  // The version update entry is created hidden; MainMenus still keeps it.
  menus.N23->setVisible(false);
  // Shown (not hidden as it once was), so that support can test the file transfer with the user,
  // also before login.
  menus.ProSet = Entry(menus.help, "ProSet", QStringLiteral("程序设置"));
  menus.help->addSeparator();
  // About is added disabled.
  Later(menus.help, "A3", QStringLiteral("关于(&A)..."));
  return menus;
}

}  // namespace vedra
