#pragma once
// The shell's settings: the in-memory record and the object that reads it from "cdata.cfg" in the
// program folder at start-up and writes it back at shutdown. Text values are GBK bytes, carried
// exactly as found in the file; ports are text and nothing validates them.
#include <filesystem>
#include <string>

#include "build_info.h"

namespace vedra {

inline constexpr const char* kConfigFileName = "cdata.cfg";

// Deployment settings: the defaults for keys missing from the file. The service's web server and
// the gateway host are reserved example names until the operator's own are known; a deployment
// sets them here or ships them in "cdata.cfg" ("SvrURL" is what the gateway client uses).
namespace cfgdefault {
inline constexpr const char* kAppName = "Vedra";
inline constexpr const char* kAppVer = build::kVersion;  // the build's version
inline constexpr const char* kPingURL = "http://www.baidu.com/";
inline constexpr const char* kHelpURL = "http://sms.vedra.example:8008/help.php";
inline constexpr const char* kAdvURL = "http://sms.vedra.example/fa/fa.swf";
inline constexpr const char* kGatewayHost = "192.0.2.10";
inline constexpr const char* kGatewayPort = "49000";
inline constexpr const char* kMediaHost = "127.0.0.1";
inline constexpr const char* kMediaWebPort = "8001";
inline constexpr const char* kMediaFtpPort = "2112";
inline constexpr bool kUseSkin = true;
inline constexpr bool kAutoLaunch = false;
inline constexpr bool kWnetMode = true;
inline constexpr bool kAutoConn = false;
}  // namespace cfgdefault

struct TConfigRecord {
  // appbase
  std::string upgradeURL, appname, appver, appdir;
  bool useskin = cfgdefault::kUseSkin;
  bool autolaunch = cfgdefault::kAutoLaunch;
  std::string PingURL, HelpURL, AdvURL;
  // VedraSvr
  std::string SvrPort, SvrURL, FtpPort, DefSvrPort, DefSvrURL, DefUpgradeURL;
  // How many requests a first login's copy keeps in flight ("1": one after the other); read
  // only, empty when the file does not set it (the synchroniser's default applies).
  std::string SyncConnections;
  // gwinfo
  std::string gwHost;
  bool wnet_mode = cfgdefault::kWnetMode;
  std::string gwPort;
  bool autoconn = cfgdefault::kAutoConn;
  // MediaSvr
  std::string mediaHost, webPort, ftpPort;

  // Every field at its default; appdir is `programFolder` (GBK) ending in a path separator.
  static TConfigRecord Defaults(const std::string& programFolder);

  bool operator==(const TConfigRecord&) const = default;
};

// The configuration object, registered under the component name "ConfigObj".
class TINIObject {
 public:
  static constexpr const char* kComponentName = "ConfigObj";

  // The record starts at its defaults until Read.
  explicit TINIObject(std::filesystem::path programFolder);

  std::string componentName() const { return kComponentName; }
  std::filesystem::path FilePath() const;

  // Fills every field from the file or, where a key is missing, from its default. A missing or
  // unreadable file gives the defaults. Never throws.
  void Read();
  // Writes the written-back keys into the file, creating it if needed and keeping everything
  // else in it. False when the file could not be written, or exists but could not be read (it is
  // then left as it is rather than replaced by one without its other content). Never throws.
  bool Write() const;

  TConfigRecord& record() { return record_; }
  const TConfigRecord& record() const { return record_; }

 private:
  std::filesystem::path folder_;
  TConfigRecord record_;
};

}  // namespace vedra
