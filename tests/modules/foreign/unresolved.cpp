// A module built against a function that no library provides. Bound lazily, it would load and
// take the program down at its first call.
#include <vedra/module.h>
#include <QObject>
#include <QWidget>

extern "C" void vedra_test_function_nobody_defines();

class UnresolvedModule : public QObject, public IVedraModule {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID VedraModule_iid FILE "unresolved.json")
  Q_INTERFACES(IVedraModule)

 public:
  void attach(IVedraHost*) override {}
  QWidget* c_myfrm(int) override { return nullptr; }
  QStringList getFunclist() override { return {}; }
  void trigerFunc(const QString&, const QStringList&, QStringList&) override {
    vedra_test_function_nobody_defines();
  }
};

#include "unresolved.moc"
