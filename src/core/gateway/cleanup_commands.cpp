/*
 * Runs the two clean-up commands as chains of gateway requests, each started only after OK in an
 * ICleanupPrompt question. A reply counts only when its first field equals kResultSuccess; a list
 * reply then carries a head record in field 1, whose column 3 is the total, and its records from
 * field 2 on. Each list is fetched twice: page 1 of size 1 to learn the total, then page 1 sized
 * to that total. After that, one request is sent per record, using the record's first column as
 * its id.
 */
#include "gateway/cleanup_commands.h"

#include <charconv>
#include <optional>
#include <vector>

#include "gateway/reply_format.h"
#include "gateway/tcp_sms_gw.h"
#include "localdata/split.h"
#include "platform/codec.h"

namespace vedra {

namespace {

constexpr const char* kCaption = "提醒";

// The reply's fields when its result code is success.
std::optional<std::vector<std::string>> SuccessFields(const std::string& reply) {
  std::vector<std::string> fields = SplitFields(reply);
  if (fields.empty() || fields[0] != kResultSuccess) return std::nullopt;
  return fields;
}

// Column 3 of the head record of a successful list reply, as a number.
std::optional<unsigned long> ListTotal(const std::string& reply) {
  const auto fields = SuccessFields(reply);
  if (!fields || fields->size() < 2) return std::nullopt;
  const std::vector<std::string> head = SplitColumns((*fields)[1]);
  if (head.size() < 4 || head[3].empty()) return std::nullopt;
  const std::string& text = head[3];
  unsigned long total = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), total);
  // The whole column must parse: "37" gives 37, while "37a", "-1", " 37" or a value past unsigned
  // long give nullopt.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return total;
}

std::string FirstColumn(const std::string& record) { return SplitColumns(record)[0]; }

}  // namespace

CleanupOutcome ClearPhrases(TFrameTcpSmsGw& gateway, std::string_view isdn,
                            ICleanupPrompt& prompt) {
  if (!prompt.AskOkCancel(Text("您确实要清空常用短语吗？"), Text(kCaption)))
    return CleanupOutcome::kCancelled;
  const auto classes = SuccessFields(gateway.ListPhraseClasses(isdn));
  if (!classes) return CleanupOutcome::kStopped;
  // Fewer than three fields means only the success code and the head record came back, so there is
  // no class to empty.
  if (classes->size() < 3) {
    prompt.ShowNotice(Text("常用短语已经为空"));
    return CleanupOutcome::kAlreadyEmpty;
  }
  for (std::size_t c = 2; c < classes->size(); ++c) {
    const std::string classId = FirstColumn((*classes)[c]);
    // Example: a total of 37 makes the next request page 1 of size "37", so one page holds every
    // phrase of the class.
    const auto total = ListTotal(gateway.ListPhrases("1", "1", classId, isdn));
    if (!total) return CleanupOutcome::kStopped;
    const auto phrases =
        SuccessFields(gateway.ListPhrases("1", std::to_string(*total), classId, isdn));
    if (!phrases) return CleanupOutcome::kStopped;
    // Removal replies are not read, and classes already emptied stay emptied if a later class
    // stops the command.
    for (std::size_t p = 2; p < phrases->size(); ++p)
      gateway.RemovePhrase(FirstColumn((*phrases)[p]));
  }
  prompt.ShowNotice(Text("清空常用短语成功"));
  return CleanupOutcome::kDone;
}

CleanupOutcome ClearInboxThisMonth(TFrameTcpSmsGw& gateway, std::string_view isdn,
                                   ICleanupPrompt& prompt) {
  if (!prompt.AskOkCancel(Text("您确实要清空收件箱吗？"), Text(kCaption)))
    return CleanupOutcome::kCancelled;
  const std::string month = gateway.CurrentMonth();
  const auto total = ListTotal(gateway.ListInbox("1", "1", isdn, month));
  if (!total) return CleanupOutcome::kStopped;
  const auto messages = SuccessFields(gateway.ListInbox("1", std::to_string(*total), isdn, month));
  if (!messages) return CleanupOutcome::kStopped;
  // Stops at the smaller of the records present and the total: a total of 5 with 7 records sets
  // records 2 to 6 only.
  for (std::size_t m = 2; m < messages->size() && m - 2 < *total; ++m)
    gateway.SetInboxState(FirstColumn((*messages)[m]), month, "4");
  prompt.ShowNotice(Text("清空收件箱成功"));
  return CleanupOutcome::kDone;
}

}  // namespace vedra
