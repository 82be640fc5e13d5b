/*
 * Runs the confirm, gateway request and notice sequence for the menu's cleanup commands.
 * CommandFor bundles each folder's question, gateway member function and notices, so
 * ClearThisMonth is a single flow for all three folders. A reply counts as success only when its
 * first field is kResultSuccess.
 */
#include "shell/menu_commands.h"

#include <string>

#include "gateway/reply_format.h"
#include "gateway/tcp_sms_gw.h"
#include "localdata/local_store.h"
#include "localdata/split.h"
#include "platform/codec.h"

namespace vedra {

namespace {

constexpr const char* kCaption = "提醒";

// An empty reply has no fields and counts as a failure.
bool Succeeded(const std::string& reply) {
  const auto fields = SplitFields(reply);
  return !fields.empty() && fields[0] == kResultSuccess;
}

struct FolderCommand {
  const char* question;
  std::string (TFrameTcpSmsGw::*operation)(std::string_view, std::string_view);
  const char* success;
  const char* failure;
};

FolderCommand CommandFor(MonthFolder folder) {
  switch (folder) {
    case MonthFolder::Sent:
      return {"您确实要清空本月已发短信吗？", &TFrameTcpSmsGw::ClearSentMonth, "清空已发短信成功",
              "清空已发短信失败"};
    case MonthFolder::Drafts:
      return {"您确实要清空本月草稿箱吗？", &TFrameTcpSmsGw::ClearDraftsMonth, "清空草稿箱成功",
              "清空草稿箱失败"};
    case MonthFolder::Scheduled:
      break;
  }
  // Scheduled, and any value not handled in the switch, ends here.
  return {"您确实要清空本月预约信箱吗？", &TFrameTcpSmsGw::ClearScheduledMonth, "清空预约信息成功",
          "清空预约信息失败"};
}

}  // namespace

MenuCommandOutcome ClearThisMonth(TFrameTcpSmsGw& gateway, MonthFolder folder,
                                  std::string_view isdn, ICleanupPrompt& prompt) {
  const FolderCommand c = CommandFor(folder);
  if (!prompt.AskOkCancel(Text(c.question), Text(kCaption))) return MenuCommandOutcome::kCancelled;
  // Calls the chosen member function on the gateway, passing the gateway's own current month.
  const bool ok = Succeeded((gateway.*c.operation)(isdn, gateway.CurrentMonth()));
  prompt.ShowNotice(Text(ok ? c.success : c.failure));
  return ok ? MenuCommandOutcome::kDone : MenuCommandOutcome::kFailed;
}

MenuCommandOutcome DeleteAllGroups(TFrameTcpSmsGw& gateway, TFrameLocalDataSmsGw& store,
                                   std::string_view isdn, ICleanupPrompt& prompt) {
  if (!prompt.AskOkCancel(Text("确实要删除所有组吗？"), Text(kCaption)))
    return MenuCommandOutcome::kCancelled;
  // On failure the local store is left untouched.
  if (!Succeeded(gateway.RemoveAllGroups(isdn))) {
    prompt.ShowNotice(Text("删除失败"));
    return MenuCommandOutcome::kFailed;
  }
  std::string reply;
  // The store's replies are not checked; the outcome is kDone as soon as the gateway has
  // succeeded, and no success notice is shown.
  store.DeleteGroup(isdn, "", reply);
  store.DeleteContact(isdn, "", "", "", reply);
  return MenuCommandOutcome::kDone;
}

}  // namespace vedra
