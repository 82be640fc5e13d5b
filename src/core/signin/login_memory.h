#pragma once
// What the local user records remember between runs: the login flag that starts the automatic
// login, and the window geometry saved at shutdown.
#include <optional>
#include <string>

#include "localdata/query_records.h"
#include "signin/login_controller.h"

namespace vedra {

class TFrameLocalDataSmsGw;
class TGlobalVar;

// Login flags of the user record.
namespace loginflag {
inline constexpr const char* kNone = "0";
inline constexpr const char* kAlways = "1";     // log in at every start
inline constexpr const char* kNextStart = "2";  // log in once, at the next start (re-login)
}  // namespace loginflag

// The first user record of `number`, nullopt when there is none or it cannot be read.
std::optional<Record> UserRecord(TFrameLocalDataSmsGw& store, const std::string& number);

// The automatic login the records ask for. A flag-"2" record (a re-login) is signed in once; a
// flag-"1" record otherwise. With both, the flag-"2" record is used and "自动登录" is ticked only
// when both records are of the same number: the tick would otherwise make the re-login's number
// log in at every start, a wish only the other number expressed.
AutomaticLogin FindAutomaticLogin(TFrameLocalDataSmsGw& store);

// The flag stored at shutdown: "1" when "自动登录" is ticked, else "2" when "Reglogin" is set
// (which is then cleared), else "0".
std::string FlagToStore(bool autoLoginTicked, TGlobalVar& globals);

// The password the next automatic login sends: the one of the last successful login, stored
// whole (UpdateUser of the record's number with only `user_pwd`) when the record keeps it whole
// and holds another one, else left as it is rather than cut into one the gateway refuses.
void StoreLoginPassword(TFrameLocalDataSmsGw& store, const Record& userRecord,
                        const std::string& password);

// UpdateUser of `number` with only the flag, and with only the geometry columns.
void StoreLoginFlag(TFrameLocalDataSmsGw& store, const std::string& number,
                    const std::string& flag);
void StoreGeometry(TFrameLocalDataSmsGw& store, const std::string& number,
                   const WindowGeometry& main, const std::optional<WindowGeometry>& message);

}  // namespace vedra
