#pragma once
// The shell's life cycle: the start-up sequence, the close query, the orderly shutdown, exit
// with confirmation and the restart of the program. The main window implements IShellWindow
// for the few things only it can do; every decision and the order of the steps live here.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/config.h"
#include "app/global_var.h"
#include "app/named_objects.h"
#include "platform/program_folder.h"

namespace vedra {

class IShellWindow {
 public:
  virtual ~IShellWindow() = default;
  // Start-up.
  virtual void ApplyLoginLayout() = 0;  // size, caption, colour, login panel, menus disabled
  virtual void LoadStatusIcons(const std::filesystem::path& colourIcon,
                               const std::filesystem::path& blackIcon) = 0;
  virtual void EnableDoubleBuffering() = 0;
  virtual void LoadModules(const std::filesystem::path& programFolder) = 0;
  virtual void InstallMessageHook() = 0;
  virtual void CreateSnapping() = 0;
  virtual void CreateFunctionWindowList() = 0;
  virtual void ShowRememberedNumbers(const std::vector<std::string>& numbers) = 0;  // GBK
  // Close and shutdown.
  virtual void HideToTray() = 0;
  virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;  // GBK
  virtual void CloseMainWindow() = 0;
  virtual void CloseFunctionWindows() = 0;
  virtual void UnloadModules() = 0;
};

// Creates one shared service object and adds it to the list under `name`.
using ServiceFactory = std::function<void(TNamedObjectList& list, const char* name)>;

class ShellController {
 public:
  // The order in which the shared service objects are created and registered.
  static const std::vector<const char*>& ServiceOrder();

  explicit ShellController(std::string programFolder);
  ~ShellController();
  ShellController(const ShellController&) = delete;
  ShellController& operator=(const ShellController&) = delete;

  // Where the shared objects come from; a name without a factory is left out of the list.
  void SetServiceFactory(const char* name, ServiceFactory factory);
  // The login MAC; by default the first adapter's hardware address.
  void SetLoginMacSource(std::function<std::string()> source);
  // Filled by the sign-in work: automatic login at the end of start-up, the logout request and
  // the save of the user record at shutdown.
  std::function<void()> tryAutomaticLogin;
  std::function<void()> sendLogout;
  std::function<void()> saveUserRecord;

  // Whether the shutdown may run now. The program says no while a nested event loop runs (a
  // dialog's, a question box's, a menu's): the code that opened it would go on with the services
  // the shutdown destroys once it returns. Shutdown then runs no step: it is pending (the close
  // counts as allowed), calls `shutdownDeferred` once, and runs when Shutdown is called again
  // once the answer is yes (from the main loop). Unset: always now.
  std::function<bool()> shutdownMayRunNow;
  std::function<void()> shutdownDeferred;

  void Startup(IShellWindow& window);
  // Whether the main window may close now; when not, it goes to the tray. Always, once a
  // shutdown is pending.
  bool CloseQuery(IShellWindow& window);
  // Runs once, after the close was allowed (see shutdownMayRunNow).
  void Shutdown(IShellWindow& window);
  bool ShutdownPending() const { return shutdownPending_; }
  // "退出(&Q)": asks, and on Yes closes for real.
  void RequestExit(IShellWindow& window);
  // The desktop session ends or the process is asked to terminate: close for real, no question.
  void EndSession(IShellWindow& window);
  // Logout, re-login and login cancel: close for real; the program starts anew afterwards.
  void Restart(IShellWindow& window);
  bool RestartRequested() const { return restartRequested_; }
  bool ShutdownDone() const { return shutdownDone_; }
  // The services whose factory failed at start-up, each with the reason.
  struct FailedService {
    std::string name;
    std::string reason;  // empty when the failure did not say
    bool operator==(const FailedService&) const = default;
  };
  const std::vector<FailedService>& FailedServices() const { return failedServices_; }
  // What the user is told about them (GBK), empty when every service came up.
  std::string FailedServicesNotice() const;

  const std::string& ProgramFolder() const { return folder_; }
  // An installed program's shipped files (before Startup); Images/ and face/ then come from
  // there and its modules are loaded before those of the program folder.
  void SetInstalledFiles(std::optional<InstalledFiles> installed) {
    installed_ = std::move(installed);
  }
  const std::optional<InstalledFiles>& Installed() const { return installed_; }
  TINIObject* Config() { return config_.get(); }
  TGlobalVar* GlobalVar() { return globals_.get(); }
  TNamedObjectList* NamedObjects() { return objects_.get(); }

 private:
  void SetCloseflag();

  std::string folder_;
  std::optional<InstalledFiles> installed_;
  std::unique_ptr<TINIObject> config_;
  std::unique_ptr<TGlobalVar> globals_;
  std::unique_ptr<TNamedObjectList> objects_;
  std::vector<std::pair<std::string, ServiceFactory>> factories_;
  std::function<std::string()> loginMac_;
  std::vector<FailedService> failedServices_;
  bool restartRequested_ = false;
  bool shutdownPending_ = false;
  bool shutdownDone_ = false;
};

// The remembered numbers of "e_isdn": one per line, blank lines skipped; empty when missing.
std::vector<std::string> LoadRememberedNumbers(const std::filesystem::path& file);
// Writes the numbers one per line, through a new temporary file of a unique name beside `file`
// (created exclusively, never through an existing file or link) renamed over `file`, so that a
// failed or interrupted write leaves the previous list whole. False when it could not be written.
bool SaveRememberedNumbers(const std::filesystem::path& file,
                           const std::vector<std::string>& numbers);

}  // namespace vedra
