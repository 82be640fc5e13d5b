#pragma once
// The change-password form `TFormUpdatepdVedra`: the checks of "修    改", the gateway request
// and the local password update. Texts GBK.
#include <string>

namespace vedra {

class TFrameTcpSmsGw;
class TFrameLocalDataSmsGw;
class TGlobalVar;

struct PasswordChangeOutcome {
  std::string notice;  // empty: none
  bool clearAndClose = false;
  std::string error;  // the form's red label; nothing was sent. Empty: none
};

// Whether the local user record keeps `password` (GBK) whole: its `user_pwd` column holds 20
// bytes, 20 ASCII characters or 10 Chinese ones. A longer password would be stored cut, and
// every automatic login would then send the cut one and be refused.
bool PasswordFitsLocalRecord(const std::string& password);

class ChangePasswordController {
 public:
  ChangePasswordController(TFrameTcpSmsGw& gateway, TFrameLocalDataSmsGw& store,
                           TGlobalVar& globals)
      : gateway_(gateway), store_(store), globals_(globals) {}
  PasswordChangeOutcome Submit(const std::string& oldPassword, const std::string& newPassword,
                               const std::string& confirmation);

 private:
  TFrameTcpSmsGw& gateway_;
  TFrameLocalDataSmsGw& store_;
  TGlobalVar& globals_;
};

}  // namespace vedra
