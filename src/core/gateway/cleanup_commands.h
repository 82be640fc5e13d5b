#pragma once
// The two clean-up commands that exist only as sequences of gateway operations: clear the stock
// phrases, and clear this month's inbox. The window supplies the question box and the notice.
#include <string>
#include <string_view>

namespace vedra {

class TFrameTcpSmsGw;

class ICleanupPrompt {
 public:
  virtual ~ICleanupPrompt() = default;
  // A question box with OK and Cancel; true for OK. Texts are GBK.
  virtual bool AskOkCancel(const std::string& text, const std::string& caption) = 0;
  virtual void ShowNotice(const std::string& text) = 0;
};

enum class CleanupOutcome {
  kCancelled,     // the user did not answer OK
  kStopped,       // a list request failed or its reply lacked what is needed: nothing shown
  kAlreadyEmpty,  // there were no stock-phrase classes
  kDone,          // the removals were sent and the success notice shown
};

// Every phrase of every stock-phrase class of `isdn` is removed, class by class.
CleanupOutcome ClearPhrases(TFrameTcpSmsGw& gateway, std::string_view isdn, ICleanupPrompt& prompt);
// Every received message of `isdn` in the gateway's current month is set to state "4".
CleanupOutcome ClearInboxThisMonth(TFrameTcpSmsGw& gateway, std::string_view isdn,
                                   ICleanupPrompt& prompt);

}  // namespace vedra
