/*
 * Describes each TFrameTcpSmsGw operation as data (its name, command code, parameter names and a
 * call adapter) so that any operation can be run by name with string arguments. The table is built
 * once, on the first call to GatewayOperations, and then kept. FindGatewayOperation scans it for
 * an exact name. CallGatewayOperation refuses a wrong argument count and otherwise calls the
 * adapter, which reads its arguments by position, so each parameter list must keep the order its
 * method takes.
 */
#include "gateway/operation_catalogue.h"

#include "gateway/command_codes.h"
#include "gateway/tcp_sms_gw.h"

namespace vedra {

namespace {

using Args = std::vector<std::string>;

// Takes the ten arguments from `at` on, in order; with `at` 2 it reads a[2] to a[11]. These exist
// because each twelve-name parameter list is checked against the argument count first.
ContactDetails ContactFrom(const Args& a, std::size_t at) {
  return ContactDetails{a[at],     a[at + 1], a[at + 2], a[at + 3], a[at + 4],
                        a[at + 5], a[at + 6], a[at + 7], a[at + 8], a[at + 9]};
}

// The ten contact names, listed in the order ContactFrom reads them, give each contact operation
// twelve parameters.
#define VEDRA_CONTACT_PARAMS                                                                      \
  "member_isdn", "member_name", "remark", "sex", "email", "home_addr", "home_phone", "corp_addr", \
      "corp_phone", "corp_fax"

std::vector<GatewayOperation> BuildCatalogue() {
  using G = TFrameTcpSmsGw;
  // A name listed twice would be shadowed, since lookup returns the first match.
  return {
      {"FetchUserInfo",
       cmd::kFetchUserInfo,
       {"isdn"},
       [](G& g, const Args& a) { return g.FetchUserInfo(a[0]); }},
      {"SignUp", cmd::kSignUp, {"number"}, [](G& g, const Args& a) { return g.SignUp(a[0]); }},
      {"RequestPassword",
       cmd::kRequestPassword,
       {"number"},
       [](G& g, const Args& a) { return g.RequestPassword(a[0]); }},
      {"ChangePassword",
       cmd::kChangePassword,
       {"isdn", "old_password", "new_password"},
       [](G& g, const Args& a) { return g.ChangePassword(a[0], a[1], a[2]); }},
      {"Login",
       cmd::kLogin,
       {"number", "password", "loginmac"},
       [](G& g, const Args& a) { return g.Login(a[0], a[1], a[2]); }},
      {"Heartbeat",
       cmd::kHeartbeat,
       {"isdn", "loginmac"},
       [](G& g, const Args& a) { return g.Heartbeat(a[0], a[1]); }},
      {"Logout",
       cmd::kLogout,
       {"isdn", "loginmac"},
       [](G& g, const Args& a) { return g.Logout(a[0], a[1]); }},
      {"SetVersion",
       cmd::kSetVersion,
       {"version"},
       [](G& g, const Args& a) { return g.SetVersion(a[0]); }},
      {"ClearSentMonth",
       cmd::kClearSentMonth,
       {"isdn", "yyyymm"},
       [](G& g, const Args& a) { return g.ClearSentMonth(a[0], a[1]); }},
      {"ClearScheduledMonth",
       cmd::kClearScheduledMonth,
       {"isdn", "yyyymm"},
       [](G& g, const Args& a) { return g.ClearScheduledMonth(a[0], a[1]); }},
      {"ClearDraftsMonth",
       cmd::kClearDraftsMonth,
       {"isdn", "yyyymm"},
       [](G& g, const Args& a) { return g.ClearDraftsMonth(a[0], a[1]); }},
      {"ListInbox",
       cmd::kListInbox,
       {"page", "size", "isdn", "yyyymm"},
       [](G& g, const Args& a) { return g.ListInbox(a[0], a[1], a[2], a[3]); }},
      {"SetInboxState",
       cmd::kSetInboxState,
       {"message_id", "yyyymm", "state"},
       [](G& g, const Args& a) { return g.SetInboxState(a[0], a[1], a[2]); }},
      {"ListContacts",
       cmd::kListContacts,
       {"page", "size", "group_id", "isdn", "member_isdn"},
       [](G& g, const Args& a) { return g.ListContacts(a[0], a[1], a[2], a[3], a[4]); }},
      {"AddGroup",
       cmd::kAddGroup,
       {"isdn", "group_name"},
       [](G& g, const Args& a) { return g.AddGroup(a[0], a[1]); }},
      {"RenameGroup",
       cmd::kRenameGroup,
       {"group_id", "group_name"},
       [](G& g, const Args& a) { return g.RenameGroup(a[0], a[1]); }},
      {"RemoveGroup",
       cmd::kRemoveGroup,
       {"group_id", "isdn", "mode", "target_group_id"},
       [](G& g, const Args& a) { return g.RemoveGroup(a[0], a[1], a[2], a[3]); }},
      {"AddContact",
       cmd::kAddContact,
       {"group_id", "isdn", VEDRA_CONTACT_PARAMS},
       [](G& g, const Args& a) { return g.AddContact(a[0], a[1], ContactFrom(a, 2)); }},
      {"EditContact",
       cmd::kEditContact,
       {"record_sn", "group_id", VEDRA_CONTACT_PARAMS},
       [](G& g, const Args& a) { return g.EditContact(a[0], a[1], ContactFrom(a, 2)); }},
      {"RemoveContact",
       cmd::kRemoveContact,
       {"record_sn"},
       [](G& g, const Args& a) { return g.RemoveContact(a[0]); }},
      {"AddContactWithGroup",
       cmd::kAddContactWithGroup,
       {"group_name", "isdn", VEDRA_CONTACT_PARAMS},
       [](G& g, const Args& a) { return g.AddContactWithGroup(a[0], a[1], ContactFrom(a, 2)); }},
      {"ListGroups",
       cmd::kListGroups,
       {"page", "size", "isdn", "group_name"},
       [](G& g, const Args& a) { return g.ListGroups(a[0], a[1], a[2], a[3]); }},
      {"RemoveAllGroups",
       cmd::kRemoveAllGroups,
       {"isdn"},
       [](G& g, const Args& a) { return g.RemoveAllGroups(a[0]); }},
      {"ListPhraseClasses",
       cmd::kListPhraseClasses,
       {"isdn"},
       [](G& g, const Args& a) { return g.ListPhraseClasses(a[0]); }},
      {"ListPhrases",
       cmd::kListPhrases,
       {"page", "size", "class_id", "isdn"},
       [](G& g, const Args& a) { return g.ListPhrases(a[0], a[1], a[2], a[3]); }},
      {"RemovePhrase",
       cmd::kRemovePhrase,
       {"phrase_id"},
       [](G& g, const Args& a) { return g.RemovePhrase(a[0]); }},
      {"CheckVersion",
       cmd::kCheckVersion,
       {"appver"},
       [](G& g, const Args& a) { return g.CheckVersion(a[0]); }},
  };
}

#undef VEDRA_CONTACT_PARAMS

}  // namespace

const std::vector<GatewayOperation>& GatewayOperations() {
  // A function-local static: initialized once, even with concurrent first calls, and never
  // rebuilt.
  static const std::vector<GatewayOperation> catalogue = BuildCatalogue();
  return catalogue;
}

// Returns a pointer into the static table, valid as long as the table lives, or nullptr when no
// name matches.
const GatewayOperation* FindGatewayOperation(std::string_view name) {
  for (const GatewayOperation& op : GatewayOperations())
    if (name == op.name) return &op;
  return nullptr;
}

std::optional<std::string> CallGatewayOperation(TFrameTcpSmsGw& gateway, std::string_view name,
                                                const std::vector<std::string>& arguments) {
  const GatewayOperation* op = FindGatewayOperation(name);
  // Example: "Login" with two arguments gives nullopt and sends nothing; with three it returns the
  // gateway's reply.
  if (!op || arguments.size() != op->parameters.size()) return std::nullopt;
  // The reply is returned unread, so nullopt means only an unknown name or a wrong count, never a
  // failed request.
  return op->call(gateway, arguments);
}

}  // namespace vedra
