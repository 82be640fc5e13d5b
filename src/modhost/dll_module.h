#pragma once
// One loaded module: its library, its plugin instance and the frame it built. Every call into the
// module goes through here and no exception gets out of it.
#include <QObject>
#include <QPluginLoader>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>

class IVedraHost;
class IVedraModule;

namespace vedra {

class TDLLModule : public QObject {
  Q_OBJECT
  struct Key {};

 public:
  // Loads the plugin at `path`, whose metadata names it `name`, and attaches it to `host`.
  // Null when that fails; `why` then says what went wrong.
  static std::unique_ptr<TDLLModule> Open(const QString& name, const QString& path,
                                          IVedraHost* host, QString& why);

  TDLLModule(Key, QString name, const QString& path);
  ~TDLLModule() override;

  const QString& name() const { return name_; }
  QString fileName() const { return plugin_.fileName(); }
  // The module's frame once exec_Func_c_myfrm has built it; null before, after the frame was
  // destroyed elsewhere and after unloading.
  QWidget* frame() const { return frame_; }

  // Asks the module for its frame and lists it under the module's name. True when the module
  // has a frame afterwards; false when it threw or gave none.
  bool exec_Func_c_myfrm(int value);
  // The module's functions, as the caller's own copy; empty (and *ok false) when it threw.
  QStringList exec_Func_getFunclist(bool* ok = nullptr);
  // Runs `function`. False when the module threw; `output` is then left as it was. `input` and
  // `output` may be the same list.
  bool exec_Func_trigerFunc(const QString& function, const QStringList& input, QStringList& output);

 private:
  friend class TMyDMLoader;

  // Runs `work`, which calls into the module, and catches whatever it throws (`failure` then
  // describes it). A retired module unloads itself here once its outermost call is over.
  template <typename F>
  bool Guarded(F&& work, QString& failure);
  void Warn(const QString& call, const QString& failure) const;

  // True while a call into the module has not returned yet.
  bool busy() const { return depth_ > 0; }
  // The loader let go of a module that is in the middle of a call (a function that closed the
  // program, say): it unloads itself once that call has returned.
  void Retire() { retired_ = true; }

  // Unloading runs in this order, for all modules before the next step: frames, instances,
  // libraries. Running a step again does nothing.
  void DeleteFrame();
  void DeleteInstance();
  void UnloadLibrary();

  QString name_;
  QPluginLoader plugin_;
  QPointer<QObject> instance_;
  IVedraModule* module_ = nullptr;
  QPointer<QWidget> frame_;
  int depth_ = 0;
  bool retired_ = false;
};

}  // namespace vedra
