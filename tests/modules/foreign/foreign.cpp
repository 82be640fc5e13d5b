// A plugin for some other program's interface. It even claims the test module's name: a host
// that took it for a module would load it in the test module's place.
#include <QObject>
#include <QtPlugin>

class ForeignPlugin : public QObject {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "org.example.Unrelated/1" FILE "foreign.json")
};

#include "foreign.moc"
