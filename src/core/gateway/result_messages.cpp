/*
 * Maps a command and the result code of its reply to the message its callers show. One table keys
 * messages by result code and command. The other gives one fallback message per command.
 * ReplyMessage takes the code from the reply, stays silent on success, and otherwise tries the
 * code's own message before the fallback. Each text is kept as UTF-8 and passed through Text when
 * returned.
 */
#include "gateway/result_messages.h"

#include "gateway/command_codes.h"
#include "gateway/tcp_sms_gw.h"
#include "localdata/split.h"
#include "platform/codec.h"

namespace vedra {

namespace {

// One code can mean different things per command: "00000001" is a duplicate user for kSignUp but a
// duplicate group name for kAddGroup.
struct CodeMessage {
  std::string_view code;
  std::uint32_t command;
  const char* utf8;
};

// Searched in order with the first match winning; no code and command pair appears twice.
constexpr CodeMessage kCodeMessages[] = {
    {"00000001", cmd::kSignUp, "该用户已经注册"},
    {"00000001", cmd::kAddGroup, "添加错误，组名重复"},
    {"00000001", cmd::kRenameGroup, "更改组名出错，组名重复"},
    {"00000001", cmd::kAddContact, "请不要添加同一重复号码"},
    {"00000001", cmd::kAddContactWithGroup, "请不要添加同一重复号码"},
    {"00000015", cmd::kAddGroup, "组数超限，最高限为100组"},
    {"00000025", cmd::kSignUp, "该用户非Korvan用户"},
    {"00000026", cmd::kSignUp, "该用户非LessaKorvan用户"},
    {"00000029", cmd::kLogin, "用户已在本机登录"},
    {"00000029", cmd::kHeartbeat, "此用户在异地登录，请确认是否为本人登录"},
    {"00000070", cmd::kCheckVersion, "无更新版本，不需要升级"},
    {"00000096", cmd::kSignUp, "该请求非法"},
    {"00001013", cmd::kSignUp, "该请求过期"},
    {"00001017", cmd::kLogin, "现有密码不正确"},
    {"00001017", cmd::kChangePassword, "现有密码不正确"},
    {"00001716", cmd::kChangePassword, "无此用户"},
    {"00001776", cmd::kLogin, "号码末注册，请先注册"},
    {"00001776", cmd::kRequestPassword, "用户未注册"},
    {"00001776", cmd::kHeartbeat, "无此用户"},
};

struct GeneralMessage {
  std::uint32_t command;
  const char* utf8;
};

// The member dialog says the same for every failure of AddContactWithGroup.
constexpr GeneralMessage kGeneralMessages[] = {
    {cmd::kLogin, "Vedra登录失败"},
    {cmd::kAddGroup, "添加出错,请重新添加"},
    {cmd::kRenameGroup, "更改出错，请重新更改"},
    {cmd::kAddContact, "添加出错，请重新添加"},
    {cmd::kAddContactWithGroup, "请不要添加同一重复号码"},
    {cmd::kEditContact, "更改出错，请重新更改"},
    {cmd::kRemoveAllGroups, "删除失败"},
    {cmd::kSetVersion, "返回结果出错"},
};

}  // namespace

std::string ResultMessage(std::uint32_t command, std::string_view resultCode) {
  for (const CodeMessage& m : kCodeMessages)
    if (m.command == command && m.code == resultCode) return Text(m.utf8);
  return {};
}

std::string GeneralFailureMessage(std::uint32_t command) {
  for (const GeneralMessage& m : kGeneralMessages)
    if (m.command == command) return Text(m.utf8);
  return {};
}

std::string ReplyMessage(std::uint32_t command, std::string_view reply) {
  // For "00001017|…" the code is "00001017".
  const std::string_view code = reply.substr(0, FindSeparator(reply, "|"));
  if (code == kResultSuccess) return {};
  std::string message = ResultMessage(command, code);
  // A code with no message of its own, transport codes such as "0002" included, falls back to the
  // general message. That is empty for commands missing from kGeneralMessages, such as kHeartbeat.
  return message.empty() ? GeneralFailureMessage(command) : message;
}

}  // namespace vedra
