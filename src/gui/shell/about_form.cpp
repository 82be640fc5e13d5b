/*
 * Builds the about box: the program's icon, the product name with the configured version, the site
 * address and the legal notice over a "确定" button. Clicks on the name or the address reach the
 * event filter, which hands the site address to `open_`. The icon is taken from the application at
 * construction but drawn only on the first show. CentreOn places the box over the main window,
 * kept inside that window's screen. The factory makes the box once at start-up, and its deleter
 * lets a box that is still shown close before it goes.
 */
#include "shell/about_form.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "gbk.h"

namespace vedra {

TFormReferenceVedra::TFormReferenceVedra(const QString& appver,
                                         std::function<void(const QUrl&)> open, QWidget* parent)
    : QDialog(parent), open_(std::move(open)) {
  setObjectName("FormReferenceVedra");
  setWindowTitle(QStringLiteral("关于 Vedra"));
  // With no opener given, links go to the desktop's default handler through QDesktopServices.
  if (!open_) open_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };

  auto* icon = Image1 = new QLabel(this);
  icon->setObjectName("Image1");
  // Captured once; a window icon set later is not picked up. The label gets a fixed size only when
  // there is an icon, so with none it takes no room.
  icon_ = QApplication::windowIcon();
  // The room the picture takes when it is drawn.
  if (!icon_.isNull()) icon->setFixedSize(icon_.actualSize(QSize(48, 48)));
  Label1 = new QLabel(QStringLiteral("Vedra") + appver, this);
  Label1->setObjectName("Label1");
  QFont big = Label1->font();
  big.setBold(true);
  big.setPointSize(big.pointSize() + 3);
  Label1->setFont(big);
  Label2 = new QLabel(QString::fromLatin1(kSiteAddress), this);
  Label2->setObjectName("Label2");
  Label2->setStyleSheet("color: blue; text-decoration: underline;");
  // Both the name and the address act as the link: same cursor, same filter, same target.
  for (QLabel* link : {Label1, Label2}) {
    link->setCursor(Qt::PointingHandCursor);
    link->installEventFilter(this);
  }
  auto* notice = new QLabel(
      QStringLiteral("本软件受著作权法和国际条约保护。未经授权，擅自复制或传播本软件的全部或"
                     "部分，将承担相应的民事和刑事责任。"),
      this);
  notice->setObjectName("LabelNotice");
  notice->setWordWrap(true);
  auto* ok = new QPushButton(QStringLiteral("确定"), this);
  ok->setObjectName("BitBtn1");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* head = new QHBoxLayout;
  head->addWidget(icon, 0, Qt::AlignTop);
  auto* lines = new QVBoxLayout;
  lines->addWidget(Label1);
  lines->addWidget(Label2);
  head->addLayout(lines, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(head);
  layout->addWidget(notice);
  layout->addWidget(ok, 0, Qt::AlignRight);
  setFixedWidth(340);
}

void TFormReferenceVedra::CentreOn(const QWidget& mainWindow) {
  // The layout is settled first so that frameGeometry has the box's real size before it is
  // centred.
  adjustSize();
  QRect frame = frameGeometry();
  frame.moveCenter(mainWindow.frameGeometry().center());
  if (const QScreen* screen = mainWindow.screen()) {
    const QRect area = screen->availableGeometry();
    // Clamped to the work area, for example right 1919 and frame width 340: a left of 1700 becomes
    // min(1700, 1579) = 1579, and a negative left becomes area.left().
    frame.moveLeft(std::max(area.left(), std::min(frame.left(), area.right() - frame.width())));
    frame.moveTop(std::max(area.top(), std::min(frame.top(), area.bottom() - frame.height())));
  }
  move(frame.topLeft());
}

void TFormReferenceVedra::showEvent(QShowEvent* event) {
  // The pixmap is set only while the label is still empty, so later shows do not draw it again.
  if (!icon_.isNull() && Image1->pixmap().isNull()) Image1->setPixmap(icon_.pixmap(48, 48));
  QDialog::showEvent(event);
}

ServiceFactory AboutBoxFactory(ShellController& controller) {
  return [&controller](TNamedObjectList& list, const char* name) {
    // Without a configuration the name shows with an empty version.
    const std::string appver = controller.Config() ? controller.Config()->record().appver : "";
    // A box still open when the program ends goes with the next turn of the event loop, not from
    // under its own modal loop.
    list.Add<TFormReferenceVedra>(name, new TFormReferenceVedra(Q(appver)),
                                  [](TFormReferenceVedra* box) {
                                    if (box->isVisible()) {
                                      box->reject();
                                      box->deleteLater();
                                    } else {
                                      delete box;
                                    }
                                  });
  };
}

bool TFormReferenceVedra::eventFilter(QObject* watched, QEvent* event) {
  // Only a left-button release on one of the two labels opens the site; returning true consumes
  // it, and every other event goes on to QDialog.
  if ((watched == Label1 || watched == Label2) && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    open_(QUrl(QString::fromLatin1(kSiteAddress)));
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace vedra
