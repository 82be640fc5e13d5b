// Declares the module interface in its metadata but does not implement it.
#include <vedra/module.h>
#include <QObject>

class ImpostorPlugin : public QObject {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID VedraModule_iid FILE "impostor.json")
};

#include "impostor.moc"
