#include "app/config.h"

#include <exception>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "app/ini_file.h"
#include "platform/codec.h"

namespace vedra {
namespace {

using TextField = std::string TConfigRecord::*;
using BoolField = bool TConfigRecord::*;

struct Field {
  const char* section;
  const char* key;
  std::variant<TextField, BoolField> member;
  bool writtenBack;
};

// In writing order, which also fixes the layout of a new file; the keys that are only read
// follow. Read fills the record in this order too.
const Field kFields[] = {
    {"appbase", "upgradeURL", &TConfigRecord::upgradeURL, true},
    {"appbase", "appname", &TConfigRecord::appname, true},
    {"appbase", "appver", &TConfigRecord::appver, true},
    {"appbase", "appdir", &TConfigRecord::appdir, true},
    {"gwinfo", "host", &TConfigRecord::gwHost, true},
    {"gwinfo", "wnet_mode", &TConfigRecord::wnet_mode, true},
    {"gwinfo", "port", &TConfigRecord::gwPort, true},
    {"gwinfo", "autoconn", &TConfigRecord::autoconn, true},
    {"MediaSvr", "host", &TConfigRecord::mediaHost, true},
    {"MediaSvr", "webPort", &TConfigRecord::webPort, true},
    {"MediaSvr", "ftpPort", &TConfigRecord::ftpPort, true},
    {"VedraSvr", "SvrPort", &TConfigRecord::SvrPort, true},
    {"VedraSvr", "SvrURL", &TConfigRecord::SvrURL, true},
    {"VedraSvr", "FtpPort", &TConfigRecord::FtpPort, true},
    {"appbase", "autolaunch", &TConfigRecord::autolaunch, true},
    {"appbase", "useskin", &TConfigRecord::useskin, true},
    {"appbase", "PingURL", &TConfigRecord::PingURL, true},
    // Set by hand in the file only; the program never writes them.
    {"appbase", "HelpURL", &TConfigRecord::HelpURL, false},
    {"appbase", "AdvURL", &TConfigRecord::AdvURL, false},
    {"VedraSvr", "DefSvrPort", &TConfigRecord::DefSvrPort, false},
    {"VedraSvr", "DefSvrURL", &TConfigRecord::DefSvrURL, false},
    {"VedraSvr", "DefUpgradeURL", &TConfigRecord::DefUpgradeURL, false},
    {"VedraSvr", "SyncConnections", &TConfigRecord::SyncConnections, false},
};

// A whole number (optional sign, then digits only) other than 0 reads as true, any spelling of 0
// as false; anything else is no boolean at all and leaves the default.
std::optional<bool> ParseBool(std::string_view v) {
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
  if (!v.empty() && (v.front() == '+' || v.front() == '-')) v.remove_prefix(1);
  if (v.empty()) return std::nullopt;
  bool nonZero = false;
  for (char c : v) {
    if (c < '0' || c > '9') return std::nullopt;
    nonZero = nonZero || c != '0';
  }
  return nonZero;
}

// The folder as text of the file, which is GBK.
std::string FolderText(const std::filesystem::path& folder) {
  std::u8string utf8 = folder.u8string();
  return ToGbk(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}

}  // namespace

TConfigRecord TConfigRecord::Defaults(const std::string& programFolder) {
  TConfigRecord r;
  r.appname = cfgdefault::kAppName;
  r.appver = cfgdefault::kAppVer;
  r.appdir = programFolder;
  constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);
  if (r.appdir.empty() || (r.appdir.back() != '/' && r.appdir.back() != kSeparator))
    r.appdir += kSeparator;
  r.PingURL = cfgdefault::kPingURL;
  r.HelpURL = cfgdefault::kHelpURL;
  r.AdvURL = cfgdefault::kAdvURL;
  r.gwHost = cfgdefault::kGatewayHost;
  r.gwPort = cfgdefault::kGatewayPort;
  r.mediaHost = cfgdefault::kMediaHost;
  r.webPort = cfgdefault::kMediaWebPort;
  r.ftpPort = cfgdefault::kMediaFtpPort;
  return r;
}

TINIObject::TINIObject(std::filesystem::path programFolder)
    : folder_(std::move(programFolder)), record_(TConfigRecord::Defaults(FolderText(folder_))) {}

std::filesystem::path TINIObject::FilePath() const { return folder_ / kConfigFileName; }

void TINIObject::Read() {
  try {
    TConfigRecord r = TConfigRecord::Defaults(FolderText(folder_));
    if (auto doc = IniFile::Load(FilePath())) {
      for (const Field& f : kFields) {
        auto value = doc->Get(f.section, f.key);
        if (!value) continue;
        std::visit(
            [&](auto member) {
              if constexpr (std::is_same_v<decltype(member), TextField>) {
                r.*member = std::move(*value);
              } else if (auto b = ParseBool(*value)) {
                r.*member = *b;
              }
            },
            f.member);
      }
    }
    record_ = std::move(r);
  } catch (const std::exception&) {
    // Out of memory while reading a settings file: keep the record as it was.
  }
}

bool TINIObject::Write() const {
  try {
    auto doc = IniFile::Load(FilePath());
    if (!doc) return false;
    const std::string before = doc->Serialize();
    for (const Field& f : kFields) {
      if (!f.writtenBack) continue;
      std::visit(
          [&](auto member) {
            if constexpr (std::is_same_v<decltype(member), TextField>)
              doc->Set(f.section, f.key, record_.*member);
            else
              doc->Set(f.section, f.key, record_.*member ? "1" : "0");
          },
          f.member);
    }
    // Nothing to change: a complete file in a read-only folder is not a failure.
    if (doc->Serialize() == before) return true;
    return doc->Save(FilePath());
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace vedra
