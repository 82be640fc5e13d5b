#include "app/shell_controller.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "app/mydmloader.h"
#include "build_info.h"
#include "platform/adapter_address.h"
#include "platform/codec.h"
#include "platform/file_replace.h"

namespace vedra {
namespace {

// A failing shutdown step must not keep the later ones from running: the configuration is
// still written and the modules still unloaded when, say, the logout request throws.
template <typename Step>
void Guarded(Step&& step) {
  try {
    step();
  } catch (...) {
  }
}

}  // namespace

std::string ShellController::FailedServicesNotice() const {
  if (failedServices_.empty()) return {};
  static const std::pair<const char*, const char*> kLabels[] = {
      {names::kFrameTcpSmsGw, "网关通信"},     {names::kFrameLocalDataSmsGw, "本地数据"},
      {names::kFrameFtpSmsGw, "文件传输"},     {names::kFormReferenceVedra, "关于"},
      {names::kFormImportVedra, "联系人导入"}, {names::kFormUpdatepdVedra, "修改密码"},
      {names::kFormProSetVedra, "程序设置"}};
  std::string labels;
  bool store = false;
  for (const FailedService& failed : failedServices_) {
    if (!labels.empty()) labels += Text("、");
    std::string label = failed.name;
    for (const auto& [name, text] : kLabels)
      if (failed.name == name) label = Text(text);
    labels += label;
    store = store || failed.name == names::kFrameLocalDataSmsGw;
  }
  std::string notice = Text("启动时未能打开") + labels + Text("，相关功能暂不可用。");
  // The store fails when its files cannot be opened or created: say where to look.
  if (store) {
    // The folder's name is the file system's (UTF-8); the notice is GBK.
    const auto datas = (std::filesystem::path(folder_) / "datas").lexically_normal();
    notice += Text("请检查程序目录中的 datas 文件夹：") + "\n" + ToGbk(datas.string());
  }
  return notice;
}

const std::vector<const char*>& ShellController::ServiceOrder() {
  static const std::vector<const char*> order{names::kFrameTcpSmsGw,   names::kFrameLocalDataSmsGw,
                                              names::kFrameFtpSmsGw,   names::kFormReferenceVedra,
                                              names::kFormImportVedra, names::kFormUpdatepdVedra,
                                              names::kFormProSetVedra};
  return order;
}

ShellController::ShellController(std::string programFolder)
    : folder_(std::move(programFolder)), loginMac_(&FirstAdapterAddress) {}

ShellController::~ShellController() {
  // Whatever shutdown did not release goes now, never leaving the entry points dangling.
  Mydmloader::Install(static_cast<TNamedObjectList*>(nullptr));
  Mydmloader::Install(static_cast<TGlobalVar*>(nullptr));
}

void ShellController::SetServiceFactory(const char* name, ServiceFactory factory) {
  for (auto& [n, f] : factories_)
    if (n == name) {
      f = std::move(factory);
      return;
    }
  factories_.emplace_back(name, std::move(factory));
}

void ShellController::SetLoginMacSource(std::function<std::string()> source) {
  loginMac_ = std::move(source);
}

void ShellController::Startup(IShellWindow& window) {
  window.ApplyLoginLayout();
  // The program folder was computed before the window existed (it depends on --home).
  const std::filesystem::path shipped = ShippedFolder(folder_, installed_);
  window.LoadStatusIcons(shipped / "Images" / "b3.ico", shipped / "Images" / "b3b.ico");
  window.EnableDoubleBuffering();

  config_ = std::make_unique<TINIObject>(folder_);
  globals_ = std::make_unique<TGlobalVar>();
  Mydmloader::Install(globals_.get());

  window.LoadModules(folder_);

  // The load-application action.
  window.InstallMessageHook();
  window.CreateSnapping();
  objects_ = std::make_unique<TNamedObjectList>();
  Mydmloader::Install(objects_.get());
  window.CreateFunctionWindowList();
  config_->Read();
  // The version is the running program's, whatever an older cdata.cfg says: a package upgraded
  // by the system, or an installer the user cancelled after the sign-off wrote the version picked,
  // would otherwise leave the program asking for updates as, and showing, a version it is not.
  config_->record().appver = build::kVersion;

  const TConfigRecord& cfg = config_->record();
  globals_->setvalue(gv::kCloseflag, gv::kCloseflagSet);  // before login the close button ends
  globals_->setvalue(gv::kLogout, gv::kNoLogout);
  globals_->setvalue(gv::kSvrPort, cfg.SvrPort);
  globals_->setvalue(gv::kSvrURL, cfg.SvrURL);
  globals_->setvalue(gv::kFtpPort, cfg.FtpPort);
  globals_->setvalue(gv::kLoginMac, loginMac_ ? loginMac_() : std::string());
  globals_->setvalue(gv::kUpgradeURL, cfg.upgradeURL);
  globals_->setvalue(gv::kHelpURL, cfg.HelpURL);
  globals_->setvalue(gv::kAdvURL, cfg.AdvURL);

  for (const char* name : ServiceOrder())
    for (auto& [n, factory] : factories_)
      if (n == name && factory) {
        // A service that cannot be created (its files unreadable, say) is left out and the
        // others still come up; the program runs on without it rather than stopping half-way.
        try {
          factory(*objects_, name);
        } catch (const std::exception& e) {
          failedServices_.push_back({name, e.what()});
        } catch (...) {
          failedServices_.push_back({name, {}});
        }
      }

  window.ShowRememberedNumbers(LoadRememberedNumbers(std::filesystem::path(folder_) / "e_isdn"));
  // The last step is an event handler like any other: what escapes it is dropped.
  if (tryAutomaticLogin) Guarded(tryAutomaticLogin);
}

bool ShellController::CloseQuery(IShellWindow& window) {
  if (!globals_) return true;         // the table is gone: shutdown has run already
  if (shutdownPending_) return true;  // the close was allowed; only the shutdown waits
  if (!globals_->equals(gv::kCloseflag, gv::kCloseflagSet)) {
    window.HideToTray();
    return false;
  }
  globals_->setvalue(gv::kCloseflag, "");
  return true;
}

void ShellController::Shutdown(IShellWindow& window) {
  if (shutdownDone_) return;
  if (shutdownMayRunNow && !shutdownMayRunNow()) {
    if (!shutdownPending_) {
      shutdownPending_ = true;
      if (shutdownDeferred) Guarded(shutdownDeferred);
    }
    return;
  }
  shutdownPending_ = false;
  shutdownDone_ = true;
  if (globals_ && globals_->equals(gv::kLogout, gv::kIsLogout) && sendLogout) Guarded(sendLogout);
  if (saveUserRecord) Guarded(saveUserRecord);

  Mydmloader::Install(static_cast<TGlobalVar*>(nullptr));
  globals_.reset();

  // The exit action.
  if (config_) Guarded([&] { config_->Write(); });
  Guarded([&] {
    if (objects_) objects_->DestroyAll();
  });
  Mydmloader::Install(static_cast<TNamedObjectList*>(nullptr));
  objects_.reset();
  Guarded([&] { window.CloseFunctionWindows(); });
  Guarded([&] { window.UnloadModules(); });
}

void ShellController::SetCloseflag() {
  if (globals_) globals_->setvalue(gv::kCloseflag, gv::kCloseflagSet);
}

void ShellController::RequestExit(IShellWindow& window) {
  if (!window.AskYesNo(Text("确定要退出系统？"), "Vedra")) return;
  SetCloseflag();
  window.CloseMainWindow();
}

void ShellController::EndSession(IShellWindow& window) {
  SetCloseflag();
  window.CloseMainWindow();
}

void ShellController::Restart(IShellWindow& window) {
  restartRequested_ = true;
  SetCloseflag();
  window.CloseMainWindow();
}

std::vector<std::string> LoadRememberedNumbers(const std::filesystem::path& file) {
  std::vector<std::string> numbers;
  std::ifstream in(file, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.pop_back();
    if (!line.empty()) numbers.push_back(line);
  }
  return numbers;
}

bool SaveRememberedNumbers(const std::filesystem::path& file,
                           const std::vector<std::string>& numbers) {
  std::string data;
  for (const std::string& number : numbers) data += number + '\n';
  return ReplaceFileContents(file, data);
}

}  // namespace vedra
