#pragma once
// Everything a Vedra plug-in module needs. A module is a Qt plugin in the program's "Modules"
// folder that implements IVedraModule and names itself in its metadata file:
//
//   class MyModule : public QObject, public IVedraModule {
//     Q_OBJECT
//     Q_PLUGIN_METADATA(IID VedraModule_iid FILE "mymodule.json")   // {"name": "Module1"}
//     Q_INTERFACES(IVedraModule)
//     ...
//   };
//
// The host calls a module only on the main thread. A module must not let an exception escape a
// call; the host drops any that does, reports the call as failed and carries on.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtPlugin>

class QWidget;
class QWebEngineProfile;

// What the host offers to a module. The pointer handed to attach() stays valid until the module
// is unloaded; none of these calls throws.
class IVedraHost {
 public:
  // Notification codes a module may send with notify().
  enum Notification {
    OpenFunction = 1046,  // first: module name, second: function name
    Settings = 1047,      // first: setting name, second: "|"-separated values
    LocalMirror = 1048,   // first: operation name, second: "|"-separated values
    State = 1049,         // first: keyword ("contactadd", ...)
    Close = 1054,         // no texts
  };

  virtual ~IVedraHost() = default;
  // Global variables: keys match without regard to letter case; empty means unset.
  virtual QString g(const QString& name) const = 0;
  virtual void setvalue(const QString& name, const QString& value) = 0;
  // A shared object of the host by its registered name ("FrameTcpSmsGw", ...), or null.
  virtual void* m(const QString& name) const = 0;
  // Sends a notification to the main window and waits until it has been handled. Unknown codes
  // are ignored.
  virtual void notify(int code, const QString& first = {}, const QString& second = {}) = 0;
  // The bytes of a page from the program's "face" folder, exactly as the embedded browser gets
  // them: `address` is "http://vedraface/PATH?QUERY" or only "PATH?QUERY"; .htm pages are
  // templates filled in first. Null with the reason in `error` (English) when the address is
  // refused or the page cannot be read. (Added last, so modules built before it still load.)
  virtual QByteArray page(const QString& address, QString* error = nullptr) = 0;
  // Makes `profile` (the default profile when null) serve the same pages to a QWebEngineView as
  // "vedraface://face/PATH?QUERY". Call it before the view loads such a page; calling it again
  // does nothing. The browser engine starts only for modules that show pages.
  virtual void servePages(QWebEngineProfile* profile = nullptr) = 0;
};

class IVedraModule {
 public:
  virtual ~IVedraModule() = default;
  // Called once, right after loading, before any other call.
  virtual void attach(IVedraHost* host) = 0;
  // Builds the module's frame (called once at start-up with 0). The host takes the frame into
  // its frame list under the module's name, reparents it into function windows and owns it: it
  // deletes the frame before the module is unloaded. Returning the same frame again is fine.
  virtual QWidget* c_myfrm(int value) = 0;
  // The functions this module offers. The host keeps its own copy of the texts.
  virtual QStringList getFunclist() = 0;
  // Runs one function. `input` carries arguments, `output` receives results (it holds whatever
  // the caller put there; a module that answers replaces or appends as its function defines).
  virtual void trigerFunc(const QString& function, const QStringList& input,
                          QStringList& output) = 0;
};

#define VedraModule_iid "org.vedra.Module/1"
Q_DECLARE_INTERFACE(IVedraModule, VedraModule_iid)
