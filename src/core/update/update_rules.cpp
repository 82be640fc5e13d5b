/*
 * Reads the gateway's version-check replies, whose first field is the result code, and turns them
 * into what the windows do. It also names and addresses the installer of a picked version, judges
 * whether its download arrived whole, and signs the program off for the installer. DecideCheck and
 * OfferedVersions read one CheckVersion reply, DownloadAddress and IsCompleteDownload follow the
 * user's choice, and SignOffForInstaller comes last. SubmitVersion serves the separate version
 * form.
 */
#include "update/update_rules.h"

#include "app/config.h"
#include "app/global_var.h"
#include "app/mydmloader.h"
#include "app/notifications.h"
#include "gateway/reply_format.h"
#include "gateway/tcp_sms_gw.h"
#include "localdata/split.h"
#include "platform/codec.h"

namespace vedra::update {
namespace {

constexpr const char* kOk = "00000000";

// An empty reply gives an empty code, which matches neither kOk nor kNothingNewer.
std::string ResultCode(const std::string& reply) {
  const auto fields = SplitFields(reply);
  return fields.empty() ? std::string() : fields[0];
}

}  // namespace

const std::string& NothingNewerNotice() { return Text("无更新版本，不需要升级"); }
const std::string& ChooseVersionNotice() { return Text("请选择您要更新的版本"); }

CheckAction DecideCheck(const std::string& reply, bool manual) {
  const std::string code = ResultCode(reply);
  if (code == kOk) return CheckAction::OpenUpdateForm;
  // A silent check that finds nothing newer stays silent; any other code, including one from an
  // unreadable reply, also gives Nothing.
  if (code == kNothingNewer && manual) return CheckAction::NotifyNothing;
  return CheckAction::Nothing;
}

bool IsUsableVersion(const std::string& version) {
  if (version.empty()) return false;
  // Bytes from 0x80 up pass, so GBK text is kept; "1.02" passes while "1.0/2", "1 02" or "1.0%2"
  // is left out.
  for (unsigned char c : version)
    if (c < 0x20 || c == 0x7F ||
        std::string_view("/\\:*?\"<>|%#&+ ").find(c) != std::string_view::npos)
      return false;
  return true;
}

std::vector<std::string> OfferedVersions(const std::string& reply) {
  const auto fields = SplitFields(reply);
  std::vector<std::string> versions;
  // The versions are in the third field; a reply with fewer fields offers none.
  if (fields.size() < 3) return versions;
  for (std::string& v : SplitColumns(fields[2]))
    if (IsUsableVersion(v)) versions.push_back(std::move(v));
  return versions;
}

std::string InstallerName(const std::string& version) {
  return "update" + version + kInstallerSuffix;
}

std::optional<std::size_t> LastSelected(const std::vector<bool>& selected) {
  std::optional<std::size_t> last;
  for (std::size_t i = 0; i < selected.size(); ++i)
    if (selected[i]) last = i;
  return last;
}

std::string DownloadAddress(const std::string& base, const std::string& version) {
  return base + InstallerName(version);
}

bool IsCompleteDownload(bool transferError, int httpStatus, std::optional<std::int64_t> announced,
                        std::int64_t received, std::string* why) {
  auto fail = [why](std::string reason) {
    if (why) *why = std::move(reason);
    return false;
  };
  if (transferError) return fail("the transfer failed");
  // Status 0 passes this test, so only a status actually outside 200..299 refuses.
  if (httpStatus != 0 && (httpStatus < 200 || httpStatus > 299))
    return fail("the server answered " + std::to_string(httpStatus));
  if (received <= 0) return fail("nothing arrived");
  // Without a declared length a connection that broke off looks like the end of the file.
  if (!announced) return fail("no length was declared");
  // For example, 1000 announced and 900 received gives "900 bytes arrived of 1000 announced".
  if (*announced != received)
    return fail(std::to_string(received) + " bytes arrived of " + std::to_string(*announced) +
                " announced");
  return true;
}

void SignOffForInstaller(const std::string& version, TINIObject& config, TFrameTcpSmsGw* gateway) {
  config.record().appver = version;
  if (gateway) gateway->Logout(Mydmloader::g(gv::kIsdn), Mydmloader::g(gv::kLoginMac));
  Mydmloader::setvalue(gv::kCloseflag, gv::kCloseflagSet);
  Notify(notify::kOpenFunction, "system", "SysExit");
}

VersionSubmit SubmitVersion(const std::string& versionText, TFrameTcpSmsGw* gateway) {
  VersionSubmit out;
  if (versionText.empty()) {
    out.messages.push_back(Text("您输入的版本号不能为空"));
    return out;
  }
  // The typed version, the raw reply and the verdict are shown in that order.
  out.messages.push_back(versionText);
  // Without a gateway the reply is "0002|", whose code "0002" is not kOk, so the form stays open
  // and the error message is shown.
  const std::string reply = gateway ? gateway->SetVersion(versionText) : std::string("0002|");
  out.messages.push_back(reply);
  out.close = ResultCode(reply) == kOk;
  out.messages.push_back(out.close ? Text("更改成功") : Text("返回结果出错"));
  return out;
}

}  // namespace vedra::update
