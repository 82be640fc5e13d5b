#pragma once
// The plug-in side of a shipped module that offers one function in one frame. A module class
// derives from SingleFrameModule, hands its function's name to the constructor and makes its
// frame in MakeFrame; Q_OBJECT, Q_PLUGIN_METADATA and Q_INTERFACES(IVedraModule) stay in that
// class, where moc makes the plug-in of them.
#include <vedra/module.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace vedra::modules {

// The frame of a shipped module.
class ModuleFrame : public QWidget {
  Q_OBJECT
 public:
  explicit ModuleFrame(QWidget* parent = nullptr) : QWidget(parent) {}

  // The module's function was opened, also when its window is open already: the frame brings
  // itself up to date and takes the focus.
  virtual void Open() = 0;
};

// No Q_OBJECT here: the module class's own meta-object answers for IVedraModule.
class SingleFrameModule : public QObject, public IVedraModule {
 public:
  void attach(IVedraHost* host) override;
  // The frame, made the first time and again whenever the host has deleted it; the value is not
  // used.
  QWidget* c_myfrm(int value) override;
  QStringList getFunclist() override;
  // The module's function opens the frame (making it first when needed); any other name does
  // nothing.
  void trigerFunc(const QString& function, const QStringList& input, QStringList& output) override;

 protected:
  explicit SingleFrameModule(QString function);
  // A new frame, without a parent: the host takes it over.
  virtual ModuleFrame* MakeFrame(IVedraHost* host) = 0;

 private:
  const QString function_;
  IVedraHost* host_ = nullptr;
  QPointer<ModuleFrame> frame_;
};

}  // namespace vedra::modules
