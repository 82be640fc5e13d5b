#include "dll_module.h"

#include <vedra/module.h>
#include <QDebug>
#include <QWidget>
#include <exception>
#include <utility>

#include "page_scheme.h"

namespace vedra {
namespace {

// Texts a module hands over may point into the module's own read-only data (string literals);
// they would dangle once the module is unloaded, so the host keeps copies with data of its own.
QStringList OwnCopy(const QStringList& list) {
  QStringList copy;
  copy.reserve(list.size());
  for (const QString& text : list)
    copy.append(text.isNull() ? QString() : QString(text.constData(), text.size()));
  return copy;
}

}  // namespace

template <typename F>
bool TDLLModule::Guarded(F&& work, QString& failure) {
  ++depth_;
  bool ok = false;
  try {
    work();
    ok = true;
  } catch (const std::exception& e) {
    failure = QString::fromLocal8Bit(e.what());
  } catch (...) {
    failure = QStringLiteral("an exception of unknown type");
  }
  if (--depth_ == 0 && retired_) {
    // Nothing of the module is on the stack any more. This object may still be referred to by
    // whoever made the call, so it goes later.
    DeleteFrame();
    DeleteInstance();
    UnloadLibrary();
    deleteLater();
  }
  return ok;
}

std::unique_ptr<TDLLModule> TDLLModule::Open(const QString& name, const QString& path,
                                             IVedraHost* host, QString& why) {
  auto module = std::make_unique<TDLLModule>(Key{}, name, path);
  QPluginLoader& plugin = module->plugin_;
  // Every symbol is bound now: a module missing one fails here instead of ending the program at
  // its first call.
  plugin.setLoadHints(QLibrary::ResolveAllSymbolsHint);
  if (!plugin.load()) {
    why = QStringLiteral("cannot be loaded: %1").arg(plugin.errorString());
    return nullptr;
  }
  // A module that shows pages brought the browser engine in: the page scheme is registered now,
  // before the module can make its first browser profile.
  web::PreparePagesForBrowser();
  QString failure;
  if (!module->Guarded([&] { module->instance_ = plugin.instance(); }, failure)) {
    why = QStringLiteral("threw while starting: %1").arg(failure);
    return nullptr;
  }
  module->module_ = qobject_cast<IVedraModule*>(module->instance_.data());
  if (!module->module_) {
    why = QStringLiteral("does not implement the module interface");
    return nullptr;
  }
  if (!module->Guarded([&] { module->module_->attach(host); }, failure)) {
    why = QStringLiteral("threw while attaching: %1").arg(failure);
    return nullptr;
  }
  return module;
}

TDLLModule::TDLLModule(Key, QString name, const QString& path)
    : name_(std::move(name)), plugin_(path) {}

TDLLModule::~TDLLModule() {
  DeleteFrame();
  DeleteInstance();
  UnloadLibrary();
}

void TDLLModule::Warn(const QString& call, const QString& failure) const {
  qWarning().noquote() << QStringLiteral("Module %1: %2 threw: %3").arg(name_, call, failure);
}

bool TDLLModule::exec_Func_c_myfrm(int value) {
  if (!module_) return false;
  QString failure;
  const bool ok = Guarded(
      [&] {
        QWidget* built = module_->c_myfrm(value);
        QPointer<QWidget> previous = frame_;
        if (built) frame_ = built;
        // The host owns the frame a module gave up on. (Should the new frame be a child of the
        // old one, it goes too and the pointer clears itself.)
        if (previous && previous != frame_) delete previous.data();
      },
      failure);
  if (!ok) Warn(QStringLiteral("c_myfrm"), failure);
  return ok && frame_;
}

QStringList TDLLModule::exec_Func_getFunclist(bool* ok) {
  if (!module_) {
    if (ok) *ok = false;
    return {};
  }
  QStringList list;
  QString failure;
  const bool done = Guarded([&] { list = OwnCopy(module_->getFunclist()); }, failure);
  if (!done) Warn(QStringLiteral("getFunclist"), failure);
  if (ok) *ok = done;
  return done ? list : QStringList();
}

bool TDLLModule::exec_Func_trigerFunc(const QString& function, const QStringList& input,
                                      QStringList& output) {
  if (!module_) return false;
  // Private lists: the module sees its input unchanged even when the caller passed one list for
  // both, and a module that throws halfway leaves the caller's output as it was.
  const QStringList in = input;
  QStringList out = output;
  QString failure;
  const bool ok = Guarded(
      [&] {
        module_->trigerFunc(function, in, out);
        out = OwnCopy(out);
      },
      failure);
  if (!ok) {
    Warn(QStringLiteral("trigerFunc(%1)").arg(function), failure);
    return false;
  }
  output = std::move(out);
  return true;
}

void TDLLModule::DeleteFrame() { delete frame_.data(); }

void TDLLModule::DeleteInstance() {
  module_ = nullptr;
  delete instance_.data();
}

void TDLLModule::UnloadLibrary() {
  if (plugin_.isLoaded()) plugin_.unload();
}

}  // namespace vedra
