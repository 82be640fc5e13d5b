/*
 * Reads and writes the local store's user records for sign-in. FirstRecord turns a query reply
 * into its first record, which UserRecord and FindAutomaticLogin look up by number or by login
 * flag. Each Store function fills only its own UpdateUser arguments and passes empty strings for
 * the rest, and FlagToStore picks the flag that StoreLoginFlag writes.
 */
#include "signin/login_memory.h"

#include "account/change_password.h"
#include "app/global_var.h"
#include "localdata/local_store.h"

namespace vedra {
namespace {

// Field positions within a user record: the number and the stored password.
constexpr std::size_t kUserIsdn = 0, kUserPwd = 12;

std::optional<Record> FirstRecord(const std::string& reply) {
  const auto records = QueryRecords(reply);
  // A first record too short to hold the password field counts as none, so callers may index
  // kUserPwd without a check.
  if (!records || records->empty() || records->front().size() <= kUserPwd) return std::nullopt;
  return records->front();
}

std::optional<Record> RecordWithFlag(TFrameLocalDataSmsGw& store, const char* flag) {
  std::string reply;
  store.QueryUser("", flag, "", "", reply);
  return FirstRecord(reply);
}

std::string Number(int value) { return std::to_string(value); }

}  // namespace

std::optional<Record> UserRecord(TFrameLocalDataSmsGw& store, const std::string& number) {
  std::string reply;
  store.QueryUser(number, "", "", "", reply);
  return FirstRecord(reply);
}

AutomaticLogin FindAutomaticLogin(TFrameLocalDataSmsGw& store) {
  AutomaticLogin login;
  const std::optional<Record> always = RecordWithFlag(store, loginflag::kAlways);
  const std::optional<Record> once = RecordWithFlag(store, loginflag::kNextStart);
  // A next-start record outranks an always record when both exist.
  const std::optional<Record>& chosen = once ? once : always;
  if (!chosen) return login;
  login.attempt = true;
  login.number = (*chosen)[kUserIsdn];
  login.password = (*chosen)[kUserPwd];
  // Ticked only when the always record has the chosen number, so next-start on one number with
  // always on another leaves it clear.
  login.tickAutoLogin = always && (*always)[kUserIsdn] == login.number;
  return login;
}

std::string FlagToStore(bool autoLoginTicked, TGlobalVar& globals) {
  if (autoLoginTicked) return loginflag::kAlways;
  // A pending re-login request becomes a one-time next-start flag and is cleared, so a second call
  // returns kNone.
  if (!globals.getvalue(gv::kReglogin).empty()) {
    globals.setvalue(gv::kReglogin, "");
    return loginflag::kNextStart;
  }
  return loginflag::kNone;
}

void StoreLoginPassword(TFrameLocalDataSmsGw& store, const Record& userRecord,
                        const std::string& password) {
  // Nothing is written when the record already holds this password, or the password is empty or
  // cannot be stored whole.
  if (userRecord.size() <= kUserPwd || userRecord[kUserPwd] == password) return;
  if (password.empty() || !PasswordFitsLocalRecord(password)) return;
  std::string reply;
  store.UpdateUser(userRecord[kUserIsdn], "", "", "", "", "", "", "", "", "", "", "", "", "",
                   password, "", "", "", "", "", "", "", "", "", reply);
}

void StoreLoginFlag(TFrameLocalDataSmsGw& store, const std::string& number,
                    const std::string& flag) {
  std::string reply;
  store.UpdateUser(number, "", "", "", "", "", "", "", "", "", "", "", "", "", "", flag, "", "", "",
                   "", "", "", "", "", reply);
}

void StoreGeometry(TFrameLocalDataSmsGw& store, const std::string& number,
                   const WindowGeometry& main, const std::optional<WindowGeometry>& message) {
  std::string mw, mh, mt, ml;
  // Without a message window, its four fields are sent as empty strings.
  if (message) {
    mw = Number(message->width);
    mh = Number(message->height);
    mt = Number(message->top);
    ml = Number(message->left);
  }
  std::string reply;
  store.UpdateUser(number, "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
                   Number(main.width), Number(main.height), Number(main.top), Number(main.left), mw,
                   mh, mt, ml, reply);
}

}  // namespace vedra
