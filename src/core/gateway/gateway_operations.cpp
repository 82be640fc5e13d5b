// The operations of the gateway client: each joins its fields with "|" in the order the server
// takes them and sends them under its command code. No checking, no reading of the reply.
#include <initializer_list>

#include "gateway/command_codes.h"
#include "gateway/tcp_sms_gw.h"

namespace vedra {

namespace {

// Fields are joined in order with "|" and nothing is escaped, so a "|" inside a field reads as a
// separator. Empty fields keep their place, e.g. {"a", "", "b"} gives "a||b".
std::string Join(std::initializer_list<std::string_view> fields) {
  std::string data;
  bool first = true;
  for (const std::string_view field : fields) {
    if (!first) data += '|';
    data += field;
    first = false;
  }
  return data;
}

// Gives twelve fields either way. AddContact sends group_id, isdn, member_isdn, member_name,
// remark, then sex through corp_fax. EditContact sends record_sn, the first three contact fields,
// group_id, then the last seven.
std::string JoinContact(std::initializer_list<std::string_view> lead, const ContactDetails& c,
                        std::initializer_list<std::string_view> beforeSex) {
  // The fields from member_isdn to remark, then `beforeSex`, then sex to corp_fax.
  std::string data = Join(lead);
  for (const std::string_view f : {std::string_view(c.member_isdn), std::string_view(c.member_name),
                                   std::string_view(c.remark)})
    (data += '|') += f;
  for (const std::string_view f : beforeSex) (data += '|') += f;
  for (const std::string_view f :
       {std::string_view(c.sex), std::string_view(c.email), std::string_view(c.home_addr),
        std::string_view(c.home_phone), std::string_view(c.corp_addr),
        std::string_view(c.corp_phone), std::string_view(c.corp_fax)})
    (data += '|') += f;
  return data;
}

}  // namespace

std::string TFrameTcpSmsGw::FetchUserInfo(std::string_view isdn) {
  // Single-value requests send the value itself as the data, with no separator.
  return SendRequest(cmd::kFetchUserInfo, isdn);
}

std::string TFrameTcpSmsGw::SignUp(std::string_view number) {
  return SendRequest(cmd::kSignUp, number);
}

std::string TFrameTcpSmsGw::RequestPassword(std::string_view number) {
  return SendRequest(cmd::kRequestPassword, number);
}

std::string TFrameTcpSmsGw::ChangePassword(std::string_view isdn, std::string_view oldPassword,
                                           std::string_view newPassword) {
  return SendRequest(cmd::kChangePassword, Join({isdn, oldPassword, newPassword}));
}

std::string TFrameTcpSmsGw::Login(std::string_view number, std::string_view password,
                                  std::string_view loginmac) {
  return SendRequest(cmd::kLogin, Join({number, password, loginmac}));
}

std::string TFrameTcpSmsGw::Heartbeat(std::string_view isdn, std::string_view loginmac) {
  return SendRequest(cmd::kHeartbeat, Join({isdn, loginmac}));
}

std::string TFrameTcpSmsGw::Logout(std::string_view isdn, std::string_view loginmac) {
  return SendRequest(cmd::kLogout, Join({isdn, loginmac}));
}

std::string TFrameTcpSmsGw::SetVersion(std::string_view version) {
  // The trailing empty field makes the data the version followed by one "|".
  return SendRequest(cmd::kSetVersion, Join({version, ""}));
}

std::string TFrameTcpSmsGw::ClearSentMonth(std::string_view isdn, std::string_view yyyymm) {
  // The three month-clearing requests share one layout: isdn, then yyyymm.
  return SendRequest(cmd::kClearSentMonth, Join({isdn, yyyymm}));
}

std::string TFrameTcpSmsGw::ClearScheduledMonth(std::string_view isdn, std::string_view yyyymm) {
  return SendRequest(cmd::kClearScheduledMonth, Join({isdn, yyyymm}));
}

std::string TFrameTcpSmsGw::ClearDraftsMonth(std::string_view isdn, std::string_view yyyymm) {
  return SendRequest(cmd::kClearDraftsMonth, Join({isdn, yyyymm}));
}

std::string TFrameTcpSmsGw::ListInbox(std::string_view page, std::string_view size,
                                      std::string_view isdn, std::string_view yyyymm) {
  // Eleven fields: page, size and isdn, five empty fields, yyyymm, then two empty fields.
  return SendRequest(cmd::kListInbox, Join({page, size, isdn, "", "", "", "", "", yyyymm, "", ""}));
}

std::string TFrameTcpSmsGw::SetInboxState(std::string_view messageId, std::string_view yyyymm,
                                          std::string_view state) {
  // The state is sent as given; ClearInboxThisMonth passes "4".
  return SendRequest(cmd::kSetInboxState, Join({messageId, yyyymm, state}));
}

std::string TFrameTcpSmsGw::ListContacts(std::string_view page, std::string_view size,
                                         std::string_view group_id, std::string_view isdn,
                                         std::string_view member_isdn) {
  return SendRequest(cmd::kListContacts,
                     Join({page, size, group_id, isdn, "", member_isdn, "", ""}));
}

std::string TFrameTcpSmsGw::AddGroup(std::string_view isdn, std::string_view group_name) {
  return SendRequest(cmd::kAddGroup, Join({isdn, group_name}));
}

std::string TFrameTcpSmsGw::RenameGroup(std::string_view group_id, std::string_view group_name) {
  return SendRequest(cmd::kRenameGroup, Join({group_id, group_name}));
}

std::string TFrameTcpSmsGw::RemoveGroup(std::string_view group_id, std::string_view isdn,
                                        std::string_view mode, std::string_view targetGroupId) {
  // mode and targetGroupId are passed through unchecked; the request always has four fields, empty
  // ones included.
  return SendRequest(cmd::kRemoveGroup, Join({group_id, isdn, mode, targetGroupId}));
}

std::string TFrameTcpSmsGw::AddContact(std::string_view group_id, std::string_view isdn,
                                       const ContactDetails& contact) {
  // The empty beforeSex list puts sex right after remark.
  return SendRequest(cmd::kAddContact, JoinContact({group_id, isdn}, contact, {}));
}

std::string TFrameTcpSmsGw::EditContact(std::string_view record_sn, std::string_view group_id,
                                        const ContactDetails& contact) {
  // Here group_id goes after remark, not at the front as in AddContact.
  return SendRequest(cmd::kEditContact, JoinContact({record_sn}, contact, {group_id}));
}

std::string TFrameTcpSmsGw::RemoveContact(std::string_view record_sn) {
  return SendRequest(cmd::kRemoveContact, record_sn);
}

std::string TFrameTcpSmsGw::AddContactWithGroup(std::string_view group_name, std::string_view isdn,
                                                const ContactDetails& contact) {
  // Same layout as AddContact, with the group's name where AddContact has its id.
  return SendRequest(cmd::kAddContactWithGroup, JoinContact({group_name, isdn}, contact, {}));
}

std::string TFrameTcpSmsGw::ListGroups(std::string_view page, std::string_view size,
                                       std::string_view isdn, std::string_view group_name) {
  return SendRequest(cmd::kListGroups, Join({page, size, isdn, group_name}));
}

std::string TFrameTcpSmsGw::RemoveAllGroups(std::string_view isdn) {
  return SendRequest(cmd::kRemoveAllGroups, isdn);
}

std::string TFrameTcpSmsGw::ListPhraseClasses(std::string_view isdn) {
  // Four fields: isdn, two empty fields and a fixed "1".
  return SendRequest(cmd::kListPhraseClasses, Join({isdn, "", "", "1"}));
}

std::string TFrameTcpSmsGw::ListPhrases(std::string_view page, std::string_view size,
                                        std::string_view classId, std::string_view isdn) {
  // Six fields, ending in an empty field and a fixed "1"; ClearPhrases calls this with page "1".
  return SendRequest(cmd::kListPhrases, Join({page, size, classId, isdn, "", "1"}));
}

std::string TFrameTcpSmsGw::RemovePhrase(std::string_view phraseId) {
  return SendRequest(cmd::kRemovePhrase, phraseId);
}

std::string TFrameTcpSmsGw::CheckVersion(std::string_view appver) {
  return SendRequest(cmd::kCheckVersion, appver);
}

}  // namespace vedra
