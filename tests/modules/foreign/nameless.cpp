// A module without a name in its metadata.
#include <vedra/module.h>
#include <QObject>
#include <QWidget>

// Unlike the impostor, this class lists IVedraModule in Q_INTERFACES and overrides each entry
// point, so only its metadata sets it apart.
class NamelessModule : public QObject, public IVedraModule {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID VedraModule_iid FILE "nameless.json")
  Q_INTERFACES(IVedraModule)

 public:
  void attach(IVedraHost*) override {}
  // No frame and no functions; attach keeps no host.
  QWidget* c_myfrm(int) override { return nullptr; }
  QStringList getFunclist() override { return {}; }
  void trigerFunc(const QString&, const QStringList&, QStringList&) override {}
};

#include "nameless.moc"
