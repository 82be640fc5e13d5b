#pragma once
// The version check and the update download: what the gateway's answer means, which file is
// offered and fetched, when a download counts as complete, how it is saved, and how the program
// signs off afterwards. The windows only show and forward.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vedra {
class TFrameTcpSmsGw;
class TINIObject;
}  // namespace vedra

namespace vedra::update {

// The installer of a version is "update" + version + this: the package format of the platform.
#ifdef _WIN32
inline constexpr const char* kInstallerSuffix = ".exe";
#else
inline constexpr const char* kInstallerSuffix = ".deb";
#endif

inline constexpr const char* kNothingNewer = "00000070";

// Notices (GBK via Text()).
const std::string& NothingNewerNotice();   // "无更新版本，不需要升级"
const std::string& ChooseVersionNotice();  // "请选择您要更新的版本"

enum class CheckAction {
  OpenUpdateForm,  // newer versions exist
  NotifyNothing,   // manual check only: show NothingNewerNotice
  Nothing,
};
// What a check (silent from the timer, or manual from the menu) does with CheckVersion's reply.
CheckAction DecideCheck(const std::string& reply, bool manual);

// The versions in field 2 of CheckVersion's reply ("1.01#1.02"), in the order received. Empty
// pieces and texts that cannot be part of a file name (path separators, control characters,
// characters a file name or an address cannot carry) are left out.
std::vector<std::string> OfferedVersions(const std::string& reply);
bool IsUsableVersion(const std::string& version);
std::string InstallerName(const std::string& version);

// The version whose item is selected last; nothing when none is.
std::optional<std::size_t> LastSelected(const std::vector<bool>& selected);
// "upgradeURL" followed directly by the installer's name.
std::string DownloadAddress(const std::string& base, const std::string& version);

// Whether what arrived is the whole installer: no transfer error, a success status, at least one
// byte, and exactly the announced length (an answer without one is refused: a cut connection
// would pass as the end of the file). `why` says what was wrong.
bool IsCompleteDownload(bool transferError, int httpStatus, std::optional<std::int64_t> announced,
                        std::int64_t received, std::string* why = nullptr);

// The program's sign-off after the installer was started: the configured version becomes the
// version the user picked (written to cdata.cfg at exit), the gateway hears Logout with "isdn"
// and "loginmac" (its reply is not read), "Closeflag" is set and the main window is asked to
// close for good (1046 "system"/"SysExit").
void SignOffForInstaller(const std::string& version, TINIObject& config, TFrameTcpSmsGw* gateway);

// "更    改" of the version form: the messages to show in turn and whether the form closes.
struct VersionSubmit {
  std::vector<std::string> messages;  // GBK
  bool close = false;
};
VersionSubmit SubmitVersion(const std::string& versionText, TFrameTcpSmsGw* gateway);

}  // namespace vedra::update
