// Sign-up, sign-in and the subscriber's own record.
#include "op_support.h"
#include "platform/codec.h"

namespace vedra::gwsim {
namespace {
std::string Field(Db& db, const std::string& number, const char* column) {
  return db.Value(std::string("SELECT ") + column + " FROM subscribers WHERE user_isdn = ?",
                  {number});
}

bool Active(Db& db, const std::string& number) {
  return db.Count("SELECT count(*) FROM subscribers WHERE user_isdn = ? AND removed = 0",
                  {number}) > 0;
}
}  // namespace

Reply FetchUserInfo(OpContext& c) {
  auto rows = c.db.Query(
      "SELECT user_isdn, user_name, email, link_phone, record_time, trans_flag_isdn, "
      "trans_flag_email, user_type, recent_login, login_mac, heart_time, signature, mosave, "
      "mtsave FROM subscribers WHERE user_isdn = ?",
      {c.f[0]});
  return ListReply(Paging{1, 1, 0}, 1, rows);
}

Reply SignUp(OpContext& c) {
  const std::string& number = c.f[0];
  if (!IsMobileNumber(number)) return CodeOnly(code::kNotOperator);
  if (Active(c.db, number)) return CodeOnly(code::kExists);
  // A number the operator will not sign up for a reason of its own (another network, a plan
  // without the service, a request the operator judged expired or illegal).
  std::string refusal =
      c.db.Value("SELECT result_code FROM signup_refusals WHERE user_isdn = ?", {number});
  if (!refusal.empty()) return CodeOnly(refusal);
  // The first password is the number's last six digits; the subscriber is told by SMS.
  std::string password = number.substr(number.size() - 6);
  c.db.Change(
      "INSERT INTO subscribers (user_isdn, password, record_time) VALUES (?, ?, ?) "
      "ON CONFLICT (user_isdn) DO UPDATE SET password = excluded.password, removed = 0",
      {number, password, c.now});
  if (c.note) c.note("SMS to " + number + ": password " + password);
  Reply r = CodeOnly(code::kOk);
  r.head = Text("注册成功，您的初始密码已通过短信发送到您的手机");
  return r;
}

Reply RequestPassword(OpContext& c) {
  const std::string& number = c.f[0];
  if (!Active(c.db, number)) return CodeOnly(code::kNotSignedUp);
  if (c.note) c.note("SMS to " + number + ": password " + Field(c.db, number, "password"));
  return CodeOnly(code::kOk);
}

Reply ChangePassword(OpContext& c) {
  if (Field(c.db, c.f[0], "password") != c.f[1]) return CodeOnly(code::kWrongPassword);
  if (c.f[2].empty()) return CodeOnly(code::kBadValue);
  c.db.Change("UPDATE subscribers SET password = ? WHERE user_isdn = ?", {c.f[2], c.f[0]});
  return CodeOnly(code::kOk);
}

Reply Login(OpContext& c) {
  const std::string& number = c.f[0];
  if (!Active(c.db, number)) return CodeOnly(code::kNotSignedUp);
  if (Field(c.db, number, "password") != c.f[1]) return CodeOnly(code::kWrongPassword);
  // The address goes into the user record.
  if (!FitsInRecord(c.f[2])) return CodeOnly(code::kBadValue);
  // The latest sign-in owns the number; a heartbeat from any other adapter is told so.
  c.db.Change(
      "UPDATE subscribers SET login_mac = ?, recent_login = ?, heart_time = ? "
      "WHERE user_isdn = ?",
      {c.f[2], c.now, c.now, number});
  return CodeOnly(code::kOk);
}

Reply Heartbeat(OpContext& c) {
  // A number that has never signed in has nobody to be displaced by.
  bool everSignedIn = !Field(c.db, c.f[0], "recent_login").empty();
  if (everSignedIn && Field(c.db, c.f[0], "login_mac") != c.f[1]) return CodeOnly(code::kElsewhere);
  c.db.Change("UPDATE subscribers SET heart_time = ? WHERE user_isdn = ?", {c.now, c.f[0]});
  return CodeOnly(code::kOk);
}

Reply Logout(OpContext&) {
  // Who holds the number is decided by the latest sign-in alone, so signing out changes nothing
  // that a heartbeat looks at.
  return CodeOnly(code::kOk);
}

}  // namespace vedra::gwsim
