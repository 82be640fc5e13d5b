// The shipped modules' plug-in class for one function in one frame: the frame is made once for
// the host given at attach and made again only after the host has deleted it, and only the
// module's own function opens it.
#include <QPointer>
#include <QTest>

#include "single_frame_module.h"
#include "vedra_host.h"

using vedra::modules::ModuleFrame;
using vedra::modules::SingleFrameModule;

namespace {

class CountingFrame : public ModuleFrame {
 public:
  void Open() override { ++opened; }
  int opened = 0;
};

class ProbeModule : public SingleFrameModule {
 public:
  ProbeModule() : SingleFrameModule(QStringLiteral("Func_probe")) {}

  int made = 0;
  IVedraHost* madeFor = nullptr;
  QPointer<CountingFrame> last;

 private:
  ModuleFrame* MakeFrame(IVedraHost* host) override {
    ++made;
    madeFor = host;
    last = new CountingFrame;
    return last;
  }
};

}  // namespace

class SingleFrameModuleTest : public QObject {
  Q_OBJECT

 private slots:
  void oneFrameForTheAttachedHostMadeAgainOnlyAfterItWasDeleted() {
    ProbeModule module;
    IVedraHost* host = &vedra::VedraHost::Shared();
    module.attach(host);
    QCOMPARE(module.getFunclist(), QStringList{QStringLiteral("Func_probe")});
    QCOMPARE(module.made, 0);

    QWidget* first = module.c_myfrm(0);
    QVERIFY(first);
    QCOMPARE(first, module.last.data());
    QCOMPARE(module.madeFor, host);
    QVERIFY(!first->parent());           // the host takes it over
    QCOMPARE(module.c_myfrm(7), first);  // the value changes nothing
    QCOMPARE(module.made, 1);

    delete first;  // as the host does before it unloads the module
    QWidget* second = module.c_myfrm(0);
    QVERIFY(second);
    QCOMPARE(second, module.last.data());
    QCOMPARE(module.made, 2);
    delete second;
  }

  void onlyTheModulesFunctionOpensTheFrame() {
    ProbeModule module;
    module.attach(&vedra::VedraHost::Shared());
    QStringList output{QStringLiteral("as the caller left it")};

    // Another name neither makes nor opens a frame.
    for (const QString& other :
         {QStringLiteral("Func_other"), QStringLiteral("func_probe"), QString()}) {
      module.trigerFunc(other, {}, output);
      QVERIFY2(module.made == 0, qPrintable(other));
    }

    // The function makes the frame when there is none, and opens it each time.
    module.trigerFunc(QStringLiteral("Func_probe"), {}, output);
    QCOMPARE(module.made, 1);
    QCOMPARE(module.last->opened, 1);
    QCOMPARE(module.c_myfrm(0), module.last.data());
    module.trigerFunc(QStringLiteral("Func_probe"), {}, output);
    module.trigerFunc(QStringLiteral("Func_other"), {}, output);
    QCOMPARE(module.made, 1);
    QCOMPARE(module.last->opened, 2);

    // After the host deleted the frame, the function opens a new one.
    delete module.last.data();
    module.trigerFunc(QStringLiteral("Func_probe"), {}, output);
    QCOMPARE(module.made, 2);
    QVERIFY(module.last);
    QCOMPARE(module.last->opened, 1);
    QCOMPARE(output, QStringList{QStringLiteral("as the caller left it")});
    delete module.last.data();
  }
};

QTEST_MAIN(SingleFrameModuleTest)
#include "single_frame_module_test.moc"
