// The notice window's wiring: where it starts for each notification area, the slide and the rest,
// a second notice, closing by click, by timer and with the main window, text from the core.
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <thread>

#include "platform/codec.h"
#include "riser_window.h"
#include "wait_bound.h"

using namespace vedra;

namespace {

QRect Screen() { return QGuiApplication::primaryScreen()->geometry(); }

QTimer* Timer(TfrmRiser* w, const char* name) { return w->findChild<QTimer*>(name); }

// One tick of a timer without waiting for it.
void Fire(TfrmRiser* w, const char* name) {
  QVERIFY(QMetaObject::invokeMethod(Timer(w, name), "timeout"));
}

// Ticks until the slide ends; the number of ticks, or -1 when it does not end.
int SlideToRest(TfrmRiser* w) {
  for (int ticks = 1; ticks <= 5000; ++ticks) {
    QMetaObject::invokeMethod(Timer(w, "Timer1"), "timeout");
    if (!Timer(w, "Timer1")->isActive()) return ticks;
  }
  return -1;
}

QString MessageOf(TfrmRiser* w) { return w->findChild<QLabel*>("lblMessage")->text(); }

}  // namespace

class RiserWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() {
    DestroyNotice();
    QVERIFY(!CurrentNotice());
  }

  void layoutAndStartAtTheBottomRight() {
    ShowNotice(QStringLiteral("登录失败，请检查网络连接"));
    TfrmRiser* w = CurrentNotice();
    QVERIFY(w);
    QCOMPARE(w->objectName(), QStringLiteral("frmRiser"));
    QVERIFY(w->isVisible());
    QCOMPARE(w->size(), QSize(246, 145));
    QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(w->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    QVERIFY(w->testAttribute(Qt::WA_ShowWithoutActivating));
    auto* label = w->findChild<QLabel*>("lblMessage");
    QCOMPARE(label->geometry(), QRect(51, 5, 190, 89));
    QCOMPARE(label->text(), QStringLiteral("登录失败，请检查网络连接"));
    QVERIFY(label->wordWrap());
    QCOMPARE(label->alignment(), Qt::AlignCenter);
    QCOMPARE(w->findChild<QLabel*>("imgIcon")->geometry(), QRect(8, 9, 41, 40));

    // The offscreen screen has no task bar: up from below the lower edge at the right.
    const QRect s = Screen();
    QCOMPARE(w->pos(), s.topLeft() + QPoint(s.width() - 248, s.height()));
    QCOMPARE(Timer(w, "Timer1")->interval(), 10);
    QVERIFY(Timer(w, "Timer1")->isActive());
    QVERIFY(!Timer(w, "Timer2")->isActive());
  }

  void slidesThenRestsThenCloses() {
    ShowNotice(QStringLiteral("设置成功!"));
    QPointer<TfrmRiser> w = CurrentNotice();
    const QPoint start = w->pos();
    Fire(w, "Timer1");
    QCOMPARE(w->pos(), start + QPoint(0, -2));

    // The real timers: it comes to rest with its lower edge just above the screen's.
    QTRY_VERIFY_WITH_TIMEOUT(Timer(w, "Timer2")->isActive(), waittest::Bound(10000));
    QVERIFY(!Timer(w, "Timer1")->isActive());
    QCOMPARE(Timer(w, "Timer2")->interval(), 5000);
    QCOMPARE(w->geometry().bottom(), Screen().bottom() - 1);
    QCOMPARE(w->x(), start.x());

    Fire(w, "Timer2");
    QVERIFY(!CurrentNotice());
    QTRY_VERIFY(w.isNull());  // destroyed, not just hidden
  }

  void notificationAreaChoosesTheSide_data() {
    QTest::addColumn<QRect>("tray");  // relative to the screen; null: no provider
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QPoint>("step");
    const QRect s(QPoint(0, 0), Screen().size());
    const int w = s.width(), h = s.height();
    QTest::newRow("no provider") << QRect() << QPoint(w - 248, h) << QPoint(0, -2);
    QTest::newRow("task bar left") << QRect(0, 0, 30, h) << QPoint(-248, h - 147) << QPoint(2, 0);
    QTest::newRow("task bar right")
        << QRect(w - 30, 0, 30, h) << QPoint(w + 248, h - 147) << QPoint(-2, 0);
    QTest::newRow("task bar top") << QRect(0, 0, w, 30) << QPoint(w - 248, -147) << QPoint(0, 2);
    QTest::newRow("tray at bottom right")
        << QRect(w - 100, h - 30, 100, 30) << QPoint(w - 248, h) << QPoint(0, -2);
    // A tray on another monitor is no guide here: as without one.
    QTest::newRow("tray off the screen")
        << QRect(w + 500, 0, 100, 30) << QPoint(w - 248, h) << QPoint(0, -2);
  }

  void notificationAreaChoosesTheSide() {
    QFETCH(QRect, tray);
    QFETCH(QPoint, start);
    QFETCH(QPoint, step);
    const QPoint origin = Screen().topLeft();
    if (tray.isValid())
      SetNotificationAreaProvider([tray, origin] { return tray.translated(origin); });
    else
      SetNotificationAreaProvider([] { return QRect(); });  // what a tray without geometry says
    ShowNotice(QStringLiteral("请选择有效数据"));
    TfrmRiser* w = CurrentNotice();
    QCOMPARE(w->pos(), origin + start);
    Fire(w, "Timer1");
    QCOMPARE(w->pos(), origin + start + step);
    QVERIFY(SlideToRest(w) > 0);
    QVERIFY(Screen().contains(w->geometry()));
  }

  void secondNoticeRestartsTheSlideInTheSameWindow() {
    ShowNotice(QStringLiteral("第一条"));
    TfrmRiser* w = CurrentNotice();
    const QPoint start = w->pos();
    for (int i = 0; i < 5; ++i) Fire(w, "Timer1");
    QVERIFY(w->pos() != start);

    ShowNotice(QStringLiteral("第二条"));
    QCOMPARE(CurrentNotice(), w);
    QCOMPARE(MessageOf(w), QStringLiteral("第二条"));
    QCOMPARE(w->pos(), start);
    QVERIFY(Timer(w, "Timer1")->isActive());

    // From rest as well; the rest starts over only once it has arrived again.
    const int ticks = SlideToRest(w);
    QVERIFY(ticks > 0);
    QVERIFY(Timer(w, "Timer2")->isActive());
    ShowNotice(std::string(ToGbk("第三条")));
    QCOMPARE(MessageOf(w), QStringLiteral("第三条"));
    QCOMPARE(w->pos(), start);
    QVERIFY(Timer(w, "Timer1")->isActive());
    QVERIFY(!Timer(w, "Timer2")->isActive());
    QCOMPARE(SlideToRest(w), ticks);
    QVERIFY(Timer(w, "Timer2")->isActive());

    int notices = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
      notices += top->objectName() == "frmRiser" && top->isVisible();
    QCOMPARE(notices, 1);
  }

  void clickClosesAtOnce_data() {
    QTest::addColumn<QString>("target");  // empty: the background
    QTest::newRow("background") << QString();
    QTest::newRow("icon") << QStringLiteral("imgIcon");
    QTest::newRow("text") << QStringLiteral("lblMessage");
  }

  void clickClosesAtOnce() {
    QFETCH(QString, target);
    ShowNotice(QStringLiteral("删除失败"));
    QPointer<TfrmRiser> w = CurrentNotice();
    SlideToRest(w);
    QWidget* where = target.isEmpty() ? w.data() : w->findChild<QWidget*>(target);
    QVERIFY(where);
    QTest::mouseClick(where, Qt::LeftButton, {}, target.isEmpty() ? QPoint(120, 130) : QPoint());
    QVERIFY(!CurrentNotice());
    QTRY_VERIFY(w.isNull());
    ShowNotice(QStringLiteral("再来一条"));  // a new notice after the click makes a new window
    QVERIFY(CurrentNotice());
  }

  void destroyedWithTheMainWindow() {
    ShowNotice(QStringLiteral("常用短语已经为空"));
    QPointer<TfrmRiser> w = CurrentNotice();
    SetNotificationAreaProvider([] { return QRect(0, 0, 30, 30); });
    DestroyNotice();
    QVERIFY(w.isNull());
    DestroyNotice();  // none left: nothing happens
    // The provider went with the main window: a late notice takes the default way.
    ShowNotice(QStringLiteral("无更新版本，不需要升级"));
    QCOMPARE(CurrentNotice()->pos(),
             Screen().topLeft() + QPoint(Screen().width() - 248, Screen().height()));
  }

  void textFromTheCoreAndFromOtherThreads() {
    ShowNotice(std::string(ToGbk("请选择文件")));
    QCOMPARE(MessageOf(CurrentNotice()), QStringLiteral("请选择文件"));
    DestroyNotice();

    std::thread worker([] { ShowNotice(QStringLiteral("同步完成")); });
    worker.join();
    QTRY_VERIFY(CurrentNotice());
    QCOMPARE(CurrentNotice()->thread(), qApp->thread());
    QCOMPARE(MessageOf(CurrentNotice()), QStringLiteral("同步完成"));
  }
};

QTEST_MAIN(RiserWindowTest)
#include "riser_window_test.moc"
