#pragma once
// The module loader owned by the main window: loads every module in the program's "Modules"
// folder, finds them by name, lists their frames, and unloads them when it goes.
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

#include "dll_module.h"

class IVedraHost;

namespace vedra {

class TMyDMLoader : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString ModDir READ ModDir WRITE setModDir)

 public:
  explicit TMyDMLoader(QObject* parent = nullptr);
  ~TMyDMLoader() override;

  // The module folder, relative to the program folder (or absolute).
  QString ModDir() const { return modDir_; }
  void setModDir(const QString& folder) { modDir_ = folder; }

  // Unloads what was loaded, then loads every module in <programFolder>/<ModDir>, in file-name
  // order. A file that is not a module of ours, cannot be loaded, has no name or repeats a name
  // already loaded is skipped with a warning; a missing folder loads nothing. Returns count().
  int Load(const QString& programFolder);
  // The same over several module folders (each absolute), in the order given: an installed
  // program's shipped modules, then the program folder's. A name already loaded from an earlier
  // folder is skipped in a later one with a warning.
  int LoadFolders(const QStringList& folders);
  // Deletes the modules' frames, then their instances, then unloads their libraries. A module
  // that is in the middle of a call does all that itself as soon as the call returns.
  void Unload();

  int count() const { return static_cast<int>(modules_.size()); }
  // The module named `name` (exact spelling), or null. Valid until Unload or Load.
  TDLLModule* module(const QString& name) const;
  QStringList moduleNames() const;
  // Module name -> the frame the module built (exec_Func_c_myfrm); modules without a frame, or
  // whose frame was destroyed, are not listed.
  QMap<QString, QPointer<QWidget>> ModuleFrameList() const;
  QWidget* frame(const QString& name) const;

 private:
  std::unique_ptr<TDLLModule> Open(const QString& path, QString& why) const;

  QString modDir_ = QStringLiteral("Modules");
  IVedraHost* host_;
  std::vector<std::unique_ptr<TDLLModule>> modules_;
};

}  // namespace vedra
