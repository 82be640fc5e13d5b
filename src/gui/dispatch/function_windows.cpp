/*
 * Keeps the function windows, listed by function name in a vector in the order they were first
 * opened, and answers the IFunctionWindowHost calls that FunctionDispatch, built on *this, makes
 * while Open runs. Names arrive from the dispatch as GBK std::string and are turned into QString
 * with Q, while Open turns its QStrings into GBK with G. The module host is fetched through
 * modules_ on each call, so once it is gone no frame or module is found. After CloseAll sets
 * closed_, no further window can be made.
 */
#include "dispatch/function_windows.h"

#include "dispatch/form_loader.h"
#include "gbk.h"
#include "module_loader.h"

namespace vedra {

FunctionWindows::FunctionWindows(QWidget& mainWindow, std::function<TMyDMLoader*()> modules)
    : main_(mainWindow), modules_(std::move(modules)), dispatch_(*this) {}

FunctionWindows::~FunctionWindows() { CloseAll(); }

DispatchResult FunctionWindows::Open(const QString& module, const QString& function) {
  return dispatch_.Dispatch(G(module), G(function));
}

void FunctionWindows::CloseAll() {
  closed_ = true;
  // The frames belong to the module host, which deletes them before their module goes; a window
  // must not take one with it.
  for (auto& [function, window] : windows_) {
    window->close();
    window->ReleaseFrame();
  }
  // Moved out first: a window's destruction must not find itself still listed.
  auto windows = std::move(windows_);
  // A moved-from vector is only valid with unspecified contents; clear makes the member surely
  // empty.
  windows_.clear();
  windows.clear();
}

void FunctionWindows::SetColour(const QColor& colour) {
  for (auto& entry : windows_) entry.second->SetColour(colour);
}

// A linear search; if two entries share a name, the first one is returned.
TFormLoader* FunctionWindows::window(const QString& function) const {
  for (const auto& [name, window] : windows_)
    if (name == function) return window.get();
  return nullptr;
}

QStringList FunctionWindows::functions() const {
  QStringList names;
  for (const auto& entry : windows_) names << entry.first;
  return names;
}

std::optional<QRect> FunctionWindows::Geometry(const QString& function) const {
  TFormLoader* w = window(function);
  if (!w || !w->everShown()) return std::nullopt;
  // Outer top-left with client size: a frame at (100, 80) around a 688 x 545 client gives
  // QRect(100, 80, 688, 545).
  return QRect(w->frameGeometry().topLeft(), w->size());
}

TFormLoader* FunctionWindows::Find(const std::string& function) const {
  return window(Q(function));
}

bool FunctionWindows::HasFunctionWindow(const std::string& function) const {
  return Find(function) != nullptr;
}

bool FunctionWindows::HasModuleFrame(const std::string& module) const {
  // An empty modules_ or a null host both answer false.
  TMyDMLoader* loader = modules_ ? modules_() : nullptr;
  return loader && loader->frame(Q(module)) != nullptr;
}

bool FunctionWindows::CreateFunctionWindow(const std::string& function,
                                           const std::string& caption) {
  // Once CloseAll has run, no window is made and the dispatch sees false.
  if (closed_) return false;
  auto window = std::make_unique<TFormLoader>();
  window->setWindowTitle(Q(caption));
  // The raw pointer is taken before the unique_ptr moves into the list; the callback runs only
  // after the window is listed.
  QWidget* made = window.get();
  windows_.emplace_back(Q(function), std::move(window));
  if (onWindowCreated) onWindowCreated(made);
  return true;
}

bool FunctionWindows::ShowWithModuleFrame(const std::string& function, const std::string& module) {
  TMyDMLoader* loader = modules_ ? modules_() : nullptr;
  QWidget* frame = loader ? loader->frame(Q(module)) : nullptr;
  TFormLoader* window = Find(function);
  if (!frame || !window) return false;
  window->SetColour(main_.palette().color(QPalette::Window));
  window->show();
  window->HostFrame(frame);
  return true;
}

void FunctionWindows::RestoreFunctionWindow(const std::string& function) {
  TFormLoader* window = Find(function);
  if (!window) return;
  // A minimised window is restored before it is raised and activated.
  if (window->isMinimized()) window->showNormal();
  window->raise();
  window->activateWindow();
}

WindowRect FunctionWindows::MainWindowRect() const {
  const QRect outer = main_.frameGeometry();
  return {outer.left(), outer.top(), outer.width(), outer.height()};
}

// Example: a framed window 688 wide whose frame is 704 wide gives 704. An unframed one whose frame
// width equals its width borrows the main window's border: a 1040 frame around a 1024-wide main
// window gives 688 + 16 = 704.
int FunctionWindows::FunctionWindowOuterWidth(const std::string& function) const {
  TFormLoader* window = Find(function);
  if (!window) return 0;
  // A window the window manager has not framed yet is as wide as the main window's frame adds.
  const int frame = window->frameGeometry().width() - window->width();
  return window->width() + (frame > 0 ? frame : main_.frameGeometry().width() - main_.width());
}

void FunctionWindows::MoveFunctionWindow(const std::string& function, int left, int top) {
  if (TFormLoader* window = Find(function)) window->move(left, top);
}

void FunctionWindows::SetFunctionWindowGeometry(const std::string& function,
                                                const WindowRect& rect) {
  if (TFormLoader* window = Find(function)) {
    // The size is the client size and the position is the outer top-left, matching what Geometry
    // reports.
    window->resize(rect.width, rect.height);
    window->move(rect.left, rect.top);
  }
}

bool FunctionWindows::RunModuleFunction(const std::string& module, const std::string& function) {
  TMyDMLoader* loader = modules_ ? modules_() : nullptr;
  TDLLModule* target = loader ? loader->module(Q(module)) : nullptr;
  if (!target) return false;
  // An empty list is passed for both list arguments; the module call's result is returned as it
  // is.
  QStringList list;
  return target->exec_Func_trigerFunc(Q(function), list, list);
}

void FunctionWindows::CloseMainWindow() { main_.close(); }

}  // namespace vedra
