/*
 * Builds the pane shown after login: a header whose search box is attached to the contacts tab, a
 * tab widget with its tabs on the left holding the contacts page and four GroupBar pages of
 * actions, and a fixed-size advertisement strip below. Each action's object name is also the
 * entry-point name that OpenEntryPoint receives when the action fires, so renaming an action
 * changes what it opens. Some actions are created hidden, so they exist without appearing in any
 * bar. SetTabColour restyles the tabs and passes the colour on to the contacts tab, the group bars
 * present at the time and the functions tab's icon.
 */
#include "shell/working_pane.h"

#include <QAction>
#include <QLabel>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "contacts/contacts_tab.h"
#include "contacts/search_box.h"
#include "shell/entry_points.h"
#include "shell/group_bar.h"
#include "shell/header_panel.h"
#include "shell/pictures.h"
#include "shell/theme_widgets.h"

namespace vedra {

namespace {

// Passed as MakeAction's picture when an action has no icon.
constexpr int kNoPicture = -1;

// Tabs on the left side show their icons upright; Qt would turn them with the tab.
class IconTabBar : public QTabBar {
 public:
  using QTabBar::QTabBar;

 protected:
  // Each tab's shape is drawn with its icon and text removed, then the icon is drawn unrotated and
  // centred in the tab rect, shifted one pixel right. With a 30-pixel tab and a 24-pixel icon, it
  // lands 4 pixels in from the left.
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    for (int i = 0; i < count(); ++i) {
      QStyleOptionTab option;
      initStyleOption(&option, i);
      option.icon = QIcon();
      option.text.clear();
      painter.drawControl(QStyle::CE_TabBarTabShape, option);
      const QPixmap icon = tabIcon(i).pixmap(iconSize());
      const QRect r = tabRect(i);
      painter.drawPixmap(r.x() + (r.width() - iconSize().width()) / 2 + 1,
                         r.y() + (r.height() - iconSize().height()) / 2, icon);
    }
  }
};

class PageControl : public QTabWidget {
 public:
  // The custom bar is set in the constructor, before any tab is added.
  explicit PageControl(QWidget* parent) : QTabWidget(parent) { setTabBar(new IconTabBar(this)); }
};

}  // namespace

// The action belongs to the pane. Its trigger opens the entry point named by its object name, read
// at the time it fires.
QAction* WorkingPane::MakeAction(const char* name, const QString& text, int picture) {
  auto* action = new QAction(text, this);
  action->setObjectName(name);
  if (picture != kNoPicture) action->setIcon(PictureIcon(Picture(picture)));
  connect(action, &QAction::triggered, this,
          [action] { OpenEntryPoint(action->objectName().toStdString()); });
  return action;
}

WorkingPane::WorkingPane(QWidget* parent) : QWidget(parent) {
  setObjectName("pan_left");

  header_ = new HeaderPanel(this);
  contacts_ = new ContactsTab(this);
  contacts_->AttachSearchBox(header_->searchBox());
  // The contacts tab can ask for its page to be brought to the front.
  connect(contacts_, &ContactsTab::pageWanted, this, &WorkingPane::ShowContactsPage);

  // MakeAction takes an int picture so that kNoPicture can be passed as well.
  auto P = [](Picture p) { return int(p); };
  QAction* actmsgnew = MakeAction("actmsgnew", QStringLiteral("新建短信"), P(Picture::NewMessage));
  QAction* actmsgsend =
      MakeAction("actmsgsend", QStringLiteral("已发短信"), P(Picture::SentMessages));
  QAction* actmsgdraft = MakeAction("actmsgdraft", QStringLiteral("草 稿  箱"), P(Picture::Drafts));
  QAction* actmsgappointment =
      MakeAction("actmsgappointment", QStringLiteral("预约短信"), P(Picture::Scheduled));
  QAction* actsetpd = MakeAction("actsetpd", QStringLiteral("修改密码"), P(Picture::Password));
  QAction* actsetuser = MakeAction("actsetuser", QStringLiteral("用户资料"), P(Picture::UserInfo));
  QAction* actclssys = MakeAction("actclssys", QStringLiteral("系统推荐"), P(Picture::Recommended));
  QAction* actclsprt = MakeAction("actclsprt", QStringLiteral("常用短语"), P(Picture::Phrases));
  QAction* actsmshelp = MakeAction("actsmshelp", QStringLiteral("使用帮助"), P(Picture::Help));
  // Entry points kept out of every bar; their functions are reached through them all the same.
  const std::pair<const char*, QString> hidden[] = {{"actmsgrecv", QStringLiteral("收 件  箱")},
                                                    {"actmsgrecycle", QStringLiteral("回 收  站")},
                                                    {"actgrpset", QString()},
                                                    {"actgrpmsg", QString()},
                                                    {"actconlst", QStringLiteral("联系人列表")},
                                                    {"actvote", QStringLiteral("意见反馈")},
                                                    {"actshare", QStringLiteral("精彩共享")}};
  // Hidden, but still children of the pane with their names, and still able to open their entry
  // points when triggered.
  for (const auto& [name, text] : hidden) MakeAction(name, text, kNoPicture)->setVisible(false);

  pgcPreview_ = new PageControl(this);
  pgcPreview_->setObjectName("pgcPreview");
  pgcPreview_->setTabPosition(QTabWidget::West);
  pgcPreview_->setDocumentMode(true);
  // IconTabBar draws its icons at this size.
  pgcPreview_->tabBar()->setIconSize(QSize(24, 24));
  // Called before any page exists, so this call colours the contacts tab only: no GroupBar has
  // been made yet, and the functions-tab icon branch is skipped.
  SetTabColour(QColor(240, 131, 0));
  auto addPage = [&](QWidget* page, Picture icon, const QString& hint) {
    const int at = pgcPreview_->addTab(page, PictureIcon(icon), QString());
    pgcPreview_->setTabToolTip(at, hint);
  };
  // The order fixes the indexes: contacts is tab 0 and the functions page is tab 1, which
  // SetTabColour relies on.
  addPage(contacts_, Picture::TabContacts, QStringLiteral("联系人"));
  addPage(new GroupBar(QStringLiteral("功能区"),
                       {actmsgnew, actmsgsend, actmsgdraft, actmsgappointment}, this),
          Picture::TabFunctions, QStringLiteral("功能区"));
  addPage(new GroupBar(QStringLiteral("功能设置"), {actsetpd, actsetuser}, this),
          Picture::TabSettings, QStringLiteral("功能设置"));
  addPage(new GroupBar(QStringLiteral("经典短信"), {actclssys, actclsprt}, this),
          Picture::TabClassic, QStringLiteral("经典短信"));
  addPage(new GroupBar(QStringLiteral("使用帮助"), {actsmshelp}, this), Picture::TabManual,
          QStringLiteral("用户手册"));

  // The strip has a fixed height, and the picture label is centred in it at a fixed size.
  auto* AdvPanel = new QWidget(this);
  AdvPanel->setObjectName("AdvPanel");
  AdvPanel->setFixedHeight(kAdvertHeight);
  auto* WebBrowserAdv = new QLabel(AdvPanel);
  WebBrowserAdv->setObjectName("WebBrowserAdv");
  WebBrowserAdv->setFixedSize(kAdvertWidth, kAdvertHeight);
  WebBrowserAdv->setPixmap(AdvertPicture(kAdvertWidth, kAdvertHeight));
  auto* advLayout = new QVBoxLayout(AdvPanel);
  advLayout->setContentsMargins(0, 0, 0, 0);
  advLayout->addWidget(WebBrowserAdv, 0, Qt::AlignCenter);

  // Only the tab widget stretches; the header and the strip keep their own heights.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(header_);
  layout->addWidget(pgcPreview_, 1);
  layout->addWidget(AdvPanel);
}

void WorkingPane::SetTabColour(const QColor& colour) {
  // The tab under the pointer shows a lighter shade of the same colour.
  const QColor hover = colour.lighter(120);
  pgcPreview_->setStyleSheet(
      QStringLiteral("QTabWidget::pane { border: none; background: white; }"
                     "QTabBar::tab { width: 30px; height: 46px; margin: 3px 0 3px 0; padding: 0;"
                     " border-top-left-radius: 8px; border-bottom-left-radius: 8px;"
                     " background: %1; }"
                     "QTabBar::tab:selected { background: white; }"
                     "QTabBar::tab:hover:!selected { background: %2; }")
          .arg(colour.name(), hover.name()));
  // The contact tree's header and the envelope of the functions tab take the theme's hue too.
  contacts_->SetColour(colour);
  // Every GroupBar below the pane is recoloured, found by type.
  for (GroupBar* bar : findChildren<GroupBar*>()) bar->SetColour(colour);
  constexpr int kFunctionsTab = 1;
  // The icon is tinted only once the functions tab exists.
  if (pgcPreview_->count() > kFunctionsTab)
    pgcPreview_->setTabIcon(
        kFunctionsTab, PictureIcon(Picture::TabFunctions, ToQColor(TextColoursFor(colour).accent)));
}

// Used when the contacts tab signals pageWanted.
void WorkingPane::ShowContactsPage() { pgcPreview_->setCurrentWidget(contacts_); }

}  // namespace vedra
