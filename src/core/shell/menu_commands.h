#pragma once
// The main window's menu commands that have no dialog of their own: "删除所有组(&C)" and the
// three "清空本月" entries. The window supplies the question box and the notice.
#include <string_view>

#include "gateway/cleanup_commands.h"

namespace vedra {

class TFrameLocalDataSmsGw;

enum class MonthFolder { Sent, Drafts, Scheduled };

enum class MenuCommandOutcome {
  kCancelled,  // nothing was sent
  kFailed,     // the gateway refused or could not be reached; its failure notice was shown
  kDone,
};

// Clears this month's messages of one folder on the gateway (the gateway client's month).
MenuCommandOutcome ClearThisMonth(TFrameTcpSmsGw& gateway, MonthFolder folder,
                                  std::string_view isdn, ICleanupPrompt& prompt);

// Removes every group on the gateway and, once it has, every group and contact of `isdn` from
// the local store; the caller then clears the contacts tree.
MenuCommandOutcome DeleteAllGroups(TFrameTcpSmsGw& gateway, TFrameLocalDataSmsGw& store,
                                   std::string_view isdn, ICleanupPrompt& prompt);

}  // namespace vedra
