#include "module_loader.h"

#include <QDebug>
#include <QDir>
#include <QJsonObject>
#include <QLibrary>
#include <QWidget>
#include <utility>

#include "vedra_host.h"

namespace vedra {

TMyDMLoader::TMyDMLoader(QObject* parent) : QObject(parent), host_(&VedraHost::Shared()) {}

TMyDMLoader::~TMyDMLoader() { Unload(); }

int TMyDMLoader::Load(const QString& programFolder) {
  return LoadFolders({QDir(programFolder).filePath(modDir_)});
}

int TMyDMLoader::LoadFolders(const QStringList& folders) {
  Unload();
  for (const QString& name : folders) {
    const QDir folder(name);
    if (!folder.exists()) continue;
    for (const QString& file : folder.entryList(QDir::Files, QDir::Name)) {
      // Anything not named like a library (notes, data files of modules) is none of our business.
      if (!QLibrary::isLibrary(file)) continue;
      const QString path = folder.absoluteFilePath(file);
      QString why;
      if (auto module = Open(path, why))
        modules_.push_back(std::move(module));
      else
        qWarning().noquote() << QStringLiteral("Module file %1 skipped: %2")
                                    .arg(QDir::toNativeSeparators(path), why);
    }
  }
  return count();
}

std::unique_ptr<TDLLModule> TMyDMLoader::Open(const QString& path, QString& why) const {
  // The metadata is read from the file without loading it, so that nothing of a foreign or
  // unwanted library runs.
  const QJsonObject meta = QPluginLoader(path).metaData();
  if (meta.isEmpty()) {
    why = QStringLiteral("not a plugin");
    return nullptr;
  }
  const QString iid = meta.value(QLatin1String("IID")).toString();
  if (iid != QLatin1String(VedraModule_iid)) {
    why = QStringLiteral("a plugin for another interface (%1)").arg(iid);
    return nullptr;
  }
  const QString name =
      meta.value(QLatin1String("MetaData")).toObject().value(QLatin1String("name")).toString();
  if (name.isEmpty()) {
    why = QStringLiteral("no module name in its metadata");
    return nullptr;
  }
  if (const TDLLModule* loaded = module(name)) {
    why = QStringLiteral("module name \"%1\" already loaded from %2")
              .arg(name, QDir::toNativeSeparators(loaded->fileName()));
    return nullptr;
  }
  return TDLLModule::Open(name, path, host_, why);
}

void TMyDMLoader::Unload() {
  // Emptied first: whatever runs while the modules go (frame destructors, say) finds none.
  std::vector<std::unique_ptr<TDLLModule>> idle;
  for (auto& module : std::exchange(modules_, {})) {
    if (module->busy())
      module.release()->Retire();
    else
      idle.push_back(std::move(module));
  }
  // Newest first, and each step for every module before the next one starts, so that no frame or
  // instance is destroyed after the code of any module is gone.
  for (auto it = idle.rbegin(); it != idle.rend(); ++it) (*it)->DeleteFrame();
  for (auto it = idle.rbegin(); it != idle.rend(); ++it) (*it)->DeleteInstance();
  for (auto it = idle.rbegin(); it != idle.rend(); ++it) (*it)->UnloadLibrary();
}

TDLLModule* TMyDMLoader::module(const QString& name) const {
  for (const auto& module : modules_)
    if (module->name() == name) return module.get();
  return nullptr;
}

QStringList TMyDMLoader::moduleNames() const {
  QStringList names;
  for (const auto& module : modules_) names.append(module->name());
  return names;
}

QMap<QString, QPointer<QWidget>> TMyDMLoader::ModuleFrameList() const {
  QMap<QString, QPointer<QWidget>> frames;
  for (const auto& module : modules_)
    if (QWidget* frame = module->frame()) frames.insert(module->name(), frame);
  return frames;
}

QWidget* TMyDMLoader::frame(const QString& name) const {
  const TDLLModule* found = module(name);
  return found ? found->frame() : nullptr;
}

}  // namespace vedra
