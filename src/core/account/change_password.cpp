#include "account/change_password.h"

#include "app/global_var.h"
#include "gateway/command_codes.h"
#include "gateway/result_messages.h"
#include "gateway/tcp_sms_gw.h"
#include "localdata/local_store.h"
#include "localdata/split.h"
#include "localdata/table_schema.h"
#include "platform/codec.h"

namespace vedra {

namespace {

PasswordChangeOutcome Notice(const std::string& text, bool clearAndClose = false) {
  PasswordChangeOutcome outcome;
  outcome.notice = text;
  outcome.clearAndClose = clearAndClose;
  return outcome;
}

PasswordChangeOutcome RedLabel(const std::string& text) {
  PasswordChangeOutcome outcome;
  outcome.error = text;
  return outcome;
}

}  // namespace

bool PasswordFitsLocalRecord(const std::string& password) {
  return password.size() <= localdata::Schema(localdata::TableId::Users).Width("user_pwd");
}

PasswordChangeOutcome ChangePasswordController::Submit(const std::string& oldPassword,
                                                       const std::string& newPassword,
                                                       const std::string& confirmation) {
  if (oldPassword.empty() || newPassword.empty() || confirmation.empty())
    return Notice(Text("输入值均不为空"));
  if (newPassword != confirmation) return Notice(Text("前后两次输入的密码不一致"));
  // The local record keeps the password in a "|"-joined argument list; a "|" would shift it.
  if (FindSeparator(newPassword, "|") != std::string::npos)
    return Notice(Text("密码不能含有“|”字符"));
  // Refused before the gateway is asked: once the server had it, the local copy could only be
  // a cut one.
  if (!PasswordFitsLocalRecord(newPassword))
    return RedLabel(Text("新密码太长：最多20个字母或数字，或10个汉字"));

  const std::string isdn = globals_.getvalue(gv::kIsdn);
  const std::string reply = gateway_.ChangePassword(isdn, oldPassword, newPassword);
  const std::string code = reply.substr(0, FindSeparator(reply, "|"));
  if (code == kResultSuccess) {
    std::string local;
    store_.UpdateUser(isdn, "", "", "", "", "", "", "", "", "", "", "", "", "", newPassword, "", "",
                      "", "", "", "", "", "", "", local);
    if (!globals_.getvalue(gv::kUserPwd).empty()) globals_.setvalue(gv::kUserPwd, newPassword);
    return Notice(Text("密码修改成功"), true);
  }
  if (std::string refusal = ResultMessage(cmd::kChangePassword, code); !refusal.empty())
    return Notice(refusal);
  // The password was not changed (no connection, an unexpected answer): say so and keep the
  // boxes for another try.
  return Notice(Text("密码修改失败，请稍后再试"));
}

}  // namespace vedra
