#include "account/change_password.h"

#include "app/global_var.h"
#include "gateway/command_codes.h"
#include "gateway/result_messages.h"
#include "gateway/tcp_sms_gw.h"
#include "localdata/local_store.h"
#include "localdata/split.h"
#include "platform/codec.h"

namespace vedra {

PasswordChangeOutcome ChangePasswordController::Submit(const std::string& oldPassword,
                                                       const std::string& newPassword,
                                                       const std::string& confirmation) {
  if (oldPassword.empty() || newPassword.empty() || confirmation.empty())
    return {Text("输入值均不为空"), false};
  if (newPassword != confirmation) return {Text("前后两次输入的密码不一致"), false};
  // The local record keeps the password in a "|"-joined argument list; a "|" would shift it.
  if (FindSeparator(newPassword, "|") != std::string::npos)
    return {Text("密码不能含有“|”字符"), false};

  const std::string isdn = globals_.getvalue(gv::kIsdn);
  const std::string reply = gateway_.ChangePassword(isdn, oldPassword, newPassword);
  const std::string code = reply.substr(0, FindSeparator(reply, "|"));
  if (code == kResultSuccess) {
    std::string local;
    store_.UpdateUser(isdn, "", "", "", "", "", "", "", "", "", "", "", "", "", newPassword, "", "",
                      "", "", "", "", "", "", "", local);
    if (!globals_.getvalue(gv::kUserPwd).empty()) globals_.setvalue(gv::kUserPwd, newPassword);
    return {Text("密码修改成功"), true};
  }
  if (std::string refusal = ResultMessage(cmd::kChangePassword, code); !refusal.empty())
    return {refusal, false};
  // The password was not changed (no connection, an unexpected answer): say so and keep the
  // boxes for another try.
  return {Text("密码修改失败，请稍后再试"), false};
}

}  // namespace vedra
