#pragma once
// The process-wide table of named text values shared by the shell, its forms and the modules.
// Keys match without regard to ASCII letter case; an empty value means unset. Reads may come
// from a worker thread (the server synchroniser) while the main thread writes other keys.
#include <map>
#include <shared_mutex>
#include <string>
#include <string_view>

namespace vedra {

class TGlobalVar {
 public:
  TGlobalVar() = default;
  TGlobalVar(const TGlobalVar&) = delete;
  TGlobalVar& operator=(const TGlobalVar&) = delete;

  // Sets `name` to `value`; an empty value removes the key.
  void setvalue(std::string_view name, std::string_view value);
  // The value of `name`, empty when it was never set or was cleared.
  std::string getvalue(std::string_view name) const;
  // True when `name` holds exactly `word` (flags such as "closeflag").
  bool equals(std::string_view name, std::string_view word) const;
  void clear();

  std::string componentName() const { return "GlobalVar"; }

 private:
  struct CaseInsensitiveLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  mutable std::shared_mutex lock_;
  std::map<std::string, std::string, CaseInsensitiveLess> values_;
};

// The keys the shell itself reads and writes, spelt as the shell writes them.
namespace gv {
inline constexpr const char* kIsdn = "isdn";
inline constexpr const char* kUserPwd = "user_pwd";
inline constexpr const char* kUserFlag = "user_flag";
inline constexpr const char* kLoginMac = "loginmac";
inline constexpr const char* kLogout = "logout";
inline constexpr const char* kCloseflag = "Closeflag";
inline constexpr const char* kReglogin = "Reglogin";
inline constexpr const char* kSvrURL = "SvrURL";
inline constexpr const char* kSvrPort = "SvrPort";
inline constexpr const char* kFtpPort = "FtpPort";
inline constexpr const char* kUpgradeURL = "upgradeURL";
inline constexpr const char* kHelpURL = "HelpURL";
inline constexpr const char* kAdvURL = "AdvURL";
inline constexpr const char* kSerial = "serial";
inline constexpr const char* kRefreshList = "RefreshList";

// Flag words.
inline constexpr const char* kCloseflagSet = "closeflag";
inline constexpr const char* kIsLogout = "islogout";
inline constexpr const char* kNoLogout = "nologout";
}  // namespace gv

}  // namespace vedra
