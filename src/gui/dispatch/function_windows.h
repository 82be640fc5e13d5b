#pragma once
#include <QColor>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "dispatch/function_dispatch.h"

class QWidget;

namespace vedra {

class TFormLoader;
class TMyDMLoader;

// The function windows of the run, one per function in the order first opened, and the window
// side of the dispatch. The main window holds one from the start-up's load-application step until
// the shutdown closes them all.
class FunctionWindows : public IFunctionWindowHost {
 public:
  // `mainWindow` gives the colour and the place; `modules` the module host of the moment (null
  // once the modules are unloaded).
  FunctionWindows(QWidget& mainWindow, std::function<TMyDMLoader*()> modules);
  ~FunctionWindows() override;
  FunctionWindows(const FunctionWindows&) = delete;
  FunctionWindows& operator=(const FunctionWindows&) = delete;

  DispatchResult Open(const QString& module, const QString& function);
  // Hides every window, hands the module frames back to the module host and destroys the
  // windows. No window is made afterwards: the program is ending. (The list itself stays, as a
  // dispatch may still be on the stack: a module function that ended the program.)
  void CloseAll();

  // Called with every function window as it is made (the window magnet registers it).
  std::function<void(QWidget*)> onWindowCreated;

  // A new theme colour: every function window takes it at once, shown or not.
  void SetColour(const QColor& colour);

  TFormLoader* window(const QString& function) const;
  QStringList functions() const;  // in the order first opened
  // Where the function's window is (outer position, client size), for saving at shutdown; none
  // when there is no such window or it has never been shown.
  std::optional<QRect> Geometry(const QString& function) const;

  // IFunctionWindowHost
  bool HasFunctionWindow(const std::string& function) const override;
  bool HasModuleFrame(const std::string& module) const override;
  bool CreateFunctionWindow(const std::string& function, const std::string& caption) override;
  bool ShowWithModuleFrame(const std::string& function, const std::string& module) override;
  void RestoreFunctionWindow(const std::string& function) override;
  WindowRect MainWindowRect() const override;
  int FunctionWindowOuterWidth(const std::string& function) const override;
  void MoveFunctionWindow(const std::string& function, int left, int top) override;
  void SetFunctionWindowGeometry(const std::string& function, const WindowRect& rect) override;
  bool RunModuleFunction(const std::string& module, const std::string& function) override;
  void CloseMainWindow() override;

 private:
  TFormLoader* Find(const std::string& function) const;

  QWidget& main_;
  std::function<TMyDMLoader*()> modules_;
  std::vector<std::pair<QString, std::unique_ptr<TFormLoader>>> windows_;
  FunctionDispatch dispatch_;
  bool closed_ = false;
};

}  // namespace vedra
