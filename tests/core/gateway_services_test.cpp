/*
 * Starts a ShellController on a temporary home folder with a window whose callbacks do nothing. It
 * checks that Startup, after the TCP gateway and FTP client factories are registered, leaves both
 * services in Mydmloader and sets the serial global to "0".
 */
#include <gtest/gtest.h>

#include "app/mydmloader.h"
#include "app/shell_controller.h"
#include "gateway/ftp_sms_gw.h"
#include "gateway/gateway_services.h"
#include "gateway/tcp_sms_gw.h"
#include "temp_folder.h"

using namespace vedra;

namespace {

// Every window call is a no-op, and AskYesNo always answers no.
class QuietWindow : public IShellWindow {
 public:
  void ApplyLoginLayout() override {}
  void LoadStatusIcons(const std::filesystem::path&, const std::filesystem::path&) override {}
  void EnableDoubleBuffering() override {}
  void LoadModules(const std::filesystem::path&) override {}
  void InstallMessageHook() override {}
  void CreateSnapping() override {}
  void CreateFunctionWindowList() override {}
  void ShowRememberedNumbers(const std::vector<std::string>&) override {}
  void HideToTray() override {}
  bool AskYesNo(const std::string&, const std::string&) override { return false; }
  void CloseMainWindow() override {}
  void CloseFunctionWindows() override {}
  void UnloadModules() override {}
};

}  // namespace

TEST(GatewayServices, StartupRegistersBothClientsAndStartsTheSerialAtZero) {
  TempFolder home;
  QuietWindow window;
  ShellController shell(home.folder());
  // The login MAC source returns an empty string, so Startup needs no network adapter.
  shell.SetLoginMacSource([] { return std::string(); });
  shell.SetServiceFactory(names::kFrameTcpSmsGw, TcpGatewayFactory());
  shell.SetServiceFactory(names::kFrameFtpSmsGw, FtpClientFactory());
  shell.Startup(window);
  EXPECT_NE(Mydmloader::m<TFrameTcpSmsGw>(names::kFrameTcpSmsGw), nullptr);
  EXPECT_NE(Mydmloader::m<TFrameFtpSmsGw>(names::kFrameFtpSmsGw), nullptr);
  EXPECT_EQ(Mydmloader::g(gv::kSerial), "0");
}
