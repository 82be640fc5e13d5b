#include "account/register_wizard.h"

#include <vector>

#include "account/mobile_number.h"
#include "gateway/command_codes.h"
#include "gateway/result_messages.h"
#include "gateway/tcp_sms_gw.h"
#include "localdata/split.h"
#include "platform/codec.h"

namespace vedra {

bool RegisterController::Register(const std::string& number) {
  if (number.empty()) {
    window_.ShowNotice(Text("电话号码不能为空"));
    return false;
  }
  if (auto problem = MobileNumberProblem(number)) {
    window_.ShowMessageBox(*problem, Text("信息"));
    return false;
  }
  const std::vector<std::string> fields = SplitFields(gateway_.SignUp(number));
  const std::string code = fields.empty() ? std::string() : fields[0];
  if (code == kResultSuccess) {
    window_.ShowNotice(fields.size() > 1 ? fields[1] : std::string());
    window_.ShowResultPage(Text("注册成功"), Text("您注册的号码为") + number + "!");
    return true;
  }
  if (std::string refusal = ResultMessage(cmd::kSignUp, code); !refusal.empty()) {
    window_.ShowNotice(refusal);
    return false;
  }
  // Nothing was registered (no connection, no reply, a code without a meaning here): the
  // number is not shown as registered, and the page stays for another try.
  window_.ShowNotice(Text("注册失败，请稍后再试"));
  return false;
}

}  // namespace vedra
