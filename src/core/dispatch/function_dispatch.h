#pragma once
// Opening a module's function in a window of its own. Menus, the tray, other forms (notification
// 1046) and the web trigger all end here. The window work is the host's; the decisions (which
// window, when it is placed, which geometry the new-message window gets, what counts as a
// failure) are made here.
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace vedra {

// Position of the outer (framed) window and the size of its client area, in screen pixels.
struct WindowRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const WindowRect&) const = default;
};

// What only the window side can do. Texts are GBK; `function` names the window in the list.
class IFunctionWindowHost {
 public:
  virtual ~IFunctionWindowHost() = default;
  virtual bool HasFunctionWindow(const std::string& function) const = 0;
  // Whether `module` is loaded and has a frame to show.
  virtual bool HasModuleFrame(const std::string& module) const = 0;
  // Creates the window for `function`, unshown, with `caption`, and adds it to the list. False
  // when it cannot be created (it is then not listed).
  virtual bool CreateFunctionWindow(const std::string& function, const std::string& caption) = 0;
  // Finds the frame of `module`; when there is one, shows the window in the main window's colour
  // and moves the frame into it. False, with nothing shown, when the module has no frame.
  virtual bool ShowWithModuleFrame(const std::string& function, const std::string& module) = 0;
  // Brings the window back from minimised and to the front.
  virtual void RestoreFunctionWindow(const std::string& function) = 0;
  virtual WindowRect MainWindowRect() const = 0;
  // The width of the function window with its frame.
  virtual int FunctionWindowOuterWidth(const std::string& function) const = 0;
  virtual void MoveFunctionWindow(const std::string& function, int left, int top) = 0;
  virtual void SetFunctionWindowGeometry(const std::string& function, const WindowRect& rect) = 0;
  // Tells the module to run the function. False when the module failed.
  virtual bool RunModuleFunction(const std::string& module, const std::string& function) = 0;
  // Asks the main window to close; the close query decides between tray and exit.
  virtual void CloseMainWindow() = 0;
};

enum class DispatchResult {
  Opened,          // shown and the module ran the function
  ClosedMain,      // ("system", "SysExit"): the main window was asked to close
  NoModuleName,    // an empty module name opens nothing
  NoWindow,        // the function window could not be created
  ModuleMissing,   // no such module is loaded: nothing is shown and no window is made
  FunctionFailed,  // the module failed while running the function; its window stays shown
};

// Whether the caller of a dispatch (the web trigger) hears of success.
inline bool Succeeded(DispatchResult r) {
  return r == DispatchResult::Opened || r == DispatchResult::ClosedMain;
}
// One English line for a caller outside the program (the web trigger); empty on success.
std::string DescribeFailure(DispatchResult r, const std::string& module,
                            const std::string& function);

// The caption of a new function window (GBK): the function's own, else "FormLoader".
std::string FunctionCaption(const std::string& function);

// The name the user knows a function by (GBK), as its menu entry says it; empty for a function
// the program does not know (a name from outside, or one that has no entry of its own).
std::string FunctionName(const std::string& function);

// The notice for a function that cannot open because its module is not installed (GBK): which
// function, and the folder the modules are loaded from.
std::string MissingModuleNotice(const std::string& function, const std::string& modulesFolder);

// Says once per function and run that its module is missing. A missing module still opens
// nothing; without a word the user's click looked lost. Only functions the program knows are
// told: names from outside (a web page, another program) would otherwise make a notice each.
class MissingModuleNotices {
 public:
  // `modulesFolder` (GBK): where the modules are loaded from, as the user should look for it.
  explicit MissingModuleNotices(std::string modulesFolder) : folder_(std::move(modulesFolder)) {}
  // The notice to show after a dispatch of `function` ended in `result`; empty when there is
  // nothing to say (opened, another failure, told before, a function the program does not know).
  std::string After(DispatchResult result, const std::string& function);

 private:
  std::string folder_;
  std::set<std::string> told_;  // bounded: only known functions get in
};

class FunctionDispatch {
 public:
  // Where the new-message window's saved geometry comes from; by default the signed-in user's
  // record in the local store (SavedMsgnewGeometry).
  using GeometrySource = std::function<std::optional<WindowRect>()>;

  explicit FunctionDispatch(IFunctionWindowHost& host);
  void SetGeometrySource(GeometrySource source) { savedGeometry_ = std::move(source); }

  DispatchResult Dispatch(const std::string& module, const std::string& function);

 private:
  void PlaceLeftOfMainWindow(const std::string& function);

  IFunctionWindowHost& host_;
  GeometrySource savedGeometry_;
};

// The geometry saved for the new-message window: the Msgnew_ columns of the local user record
// of the number in "isdn". None when nobody is signed in, the store or the record is missing,
// Msgnew_width is empty, or the four columns are not whole numbers with a positive size.
std::optional<WindowRect> SavedMsgnewGeometry();
// The same from the four column texts.
std::optional<WindowRect> ParseSavedGeometry(const std::string& width, const std::string& height,
                                             const std::string& top, const std::string& left);

}  // namespace vedra
