#pragma once
// The sign-up wizard `TFormRegister`: what "注册(&N)" on its second page does with the number.
// It registers the number at the gateway only; signing in is the login panel's. Texts GBK.
#include <string>

namespace vedra {

class TFrameTcpSmsGw;

// What the wizard's window shows for the controller.
class IRegisterWindow {
 public:
  virtual ~IRegisterWindow() = default;
  virtual void ShowNotice(const std::string& gbk) = 0;
  virtual void ShowMessageBox(const std::string& textGbk, const std::string& captionGbk) = 0;
  // Page 3 with the group box caption and the label.
  virtual void ShowResultPage(const std::string& captionGbk, const std::string& labelGbk) = 0;
};

class RegisterController {
 public:
  RegisterController(TFrameTcpSmsGw& gateway, IRegisterWindow& window)
      : gateway_(gateway), window_(window) {}
  // True when the wizard moved on to its result page.
  bool Register(const std::string& number);

 private:
  TFrameTcpSmsGw& gateway_;
  IRegisterWindow& window_;
};

}  // namespace vedra
