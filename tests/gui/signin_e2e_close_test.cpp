// Leaving while the first login still copies the subscriber's data from a slow gateway: closing
// the program, and "取消登录". The close must end, the synchroniser must stop before the shutdown
// writes the store, nothing may switch to the working panes afterwards, the local copy must stay
// whole, and the next login must notice the copy is short and fetch it all again.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <set>

#include "signin_e2e_rig.h"

using namespace signine2e;

namespace {

// Pages of contacts asked for (not the count requests of page size 1), whatever their size.
int ContactPagesAsked(const gwsim::Simulator& sim) {
  int pages = 0;
  for (const auto& r : sim.Requests())
    if (r.command == 0x126C0402 && r.fields.size() > 2 && r.fields[1] != "1" &&
        !r.fields[2].empty())
      ++pages;
  return pages;
}

}  // namespace

class SigninE2eCloseTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { DestroyNotice(); }

  // The loading panel counts the contacts as they arrive against the gateway's total, then the
  // panes come with all of them. With VEDRA_SCREENSHOTS=DIR the panel is saved there.
  void theLoadingPanelShowsHowFarTheCopyIs() {
    Rig rig("bulk:20:100", 40);
    rig.Start();
    rig.ClickLogin(kDemo);
    QLabel* label = rig.panel()->loadingLabel();
    const QRegularExpression counting(QStringLiteral("^正在加载数据\\.\\.\\. ([0-9,]+) / 2,000$"));
    QVERIFY(QTest::qWaitFor(
        [&] {
          const auto m = counting.match(label->text());
          return m.hasMatch() && m.captured(1) != "0" && m.captured(1) != "2,000";
        },
        kPatienceMs));
    QVERIFY(label->isVisible());
    // The bar shows the same share once the total is known.
    auto* bar = rig.panel()->findChild<QProgressBar*>("LoadingAnimation");
    QVERIFY(bar && bar->maximum() == 1000);
    QVERIFY(bar->value() > 0 && bar->value() < 1000);
    if (const QByteArray dir = qgetenv("VEDRA_SCREENSHOTS"); !dir.isEmpty())
      rig.w->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath("signin-loading-progress.png"));
    QVERIFY(rig.WaitSignedIn());
    QCOMPARE(rig.LocalContacts().size(), 2000u);
  }

  void leavingDuringTheFirstSynchronisation_data() {
    QTest::addColumn<bool>("cancel");
    QTest::newRow("program closed") << false;
    QTest::newRow("login cancelled") << true;
  }
  void leavingDuringTheFirstSynchronisation() {
    QFETCH(bool, cancel);
    // 20 groups of 100 contacts, every reply 20 ms late: some 140 requests, about 3 s.
    Rig rig("bulk:20:100", 20);
    rig.Start();
    rig.ClickLogin(kDemo);
    QVERIFY(QTest::qWaitFor([&] { return ContactPagesAsked(*rig.sim) >= 3; }, kPatienceMs));
    QCOMPARE(rig.panel()->state(), LoginPanel::State::Loading);
    QVERIFY(rig.panel()->cancelButton()->isVisible());

    rig.recorder->MarkClosing();
    if (cancel)
      QTest::mouseClick(rig.panel()->cancelButton(), Qt::LeftButton);
    else
      rig.shell->EndSession(*rig.w);
    QVERIFY(rig.shell->ShutdownDone());
    QCOMPARE(rig.shell->RestartRequested(), cancel);
    // Whatever was still queued for the window runs now; none of it may show the panes.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QVERIFY(!rig.w->WorkingLayoutShown());
    QCOMPARE(rig.recorder->Keywords(), QStringList());
    rig.Stop();  // the window goes, and the synchroniser with it
    const QStringList asked = rig.Operations();
    QCOMPARE(asked.last(), QString("Logout"));  // nothing of the synchroniser after it
    QCOMPARE(asked.count("Logout"), 1);

    // The copy is short but whole: the user record with its flag, and every contact in a group
    // that was stored, none twice.
    QCOMPARE(rig.StoredFlag(), std::string("0"));
    std::set<std::string> groups, contacts;
    for (const Record& g : rig.LocalGroups()) groups.insert(g.at(0));
    const auto stored = rig.LocalContacts();
    for (const Record& c : stored) {
      QVERIFY2(groups.count(c.at(1)), c.at(1).c_str());
      QVERIFY2(contacts.insert(c.at(0)).second, c.at(0).c_str());
    }
    QVERIFY(stored.size() < 2000u);

    // The next start sees the copy is short and fetches everything again.
    rig.sim->SetFault(gwsim::Fault::None);
    rig.Start();
    QVERIFY(rig.SignIn());
    QCOMPARE(rig.LocalContacts().size(), 2000u);
    QCOMPARE(rig.TreeLines().size(), 2020);
  }
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  SigninE2eCloseTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "signin_e2e_close_test.moc"
