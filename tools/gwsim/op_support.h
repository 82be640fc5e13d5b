#pragma once
// What the operation handlers share: the result codes and the checks of field values.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "operations.h"

namespace vedra::gwsim {

namespace code {
inline constexpr const char* kOk = "00000000";
inline constexpr const char* kExists = "00000001";       // duplicate group name or number
inline constexpr const char* kNotFound = "00000002";     // no such record of the subscriber
inline constexpr const char* kBadValue = "00000003";     // a field value the server refuses
inline constexpr const char* kGroupLimit = "00000015";   // the 101st group
inline constexpr const char* kNotOperator = "00000025";  // not a mobile number of ours
inline constexpr const char* kElsewhere = "00000029";    // signed in from another adapter
inline constexpr const char* kNothingNewer = "00000070";
inline constexpr const char* kIllegal = "00000096";  // bad signature or malformed request
inline constexpr const char* kInternal = "00000099";
inline constexpr const char* kWrongPassword = "00001017";
inline constexpr const char* kNoSuchUser = "00001716";
inline constexpr const char* kNotSignedUp = "00001776";
}  // namespace code

inline constexpr int kMaxGroups = 100;

// The longest value the server keeps of a field, in bytes as it travels (GBK: a Chinese
// character takes two). A longer value is refused with kBadValue, never cut.
inline constexpr std::size_t kGroupNameBytes = 40;
// member_isdn, member_name, remark, sex, email, home_addr, home_phone, corp_addr, corp_phone,
// corp_fax: the order of the ten contact fields of AddContact from member_isdn on.
inline constexpr std::size_t kContactFieldBytes[10] = {20, 40, 100, 20, 50, 100, 20, 100, 20, 20};

bool IsDigits(std::string_view text);
bool IsMobileNumber(std::string_view text);  // eleven digits, the first "1"
// A value that can stand in a "#"-separated record of a "|"-separated reply and come back whole:
// no "#" or "|" character, and no lone lead byte at its end.
bool FitsInRecord(std::string_view text);
bool IsMonth(std::string_view text);  // YYYYMM

// Page and size as a list reply answers them; nullopt when either is not a positive number.
std::optional<Paging> ParsePaging(std::string_view page, std::string_view size);
// Runs a query of the rows of one page: sql must end with "LIMIT ? OFFSET ?"-less ordering;
// the limit and offset are appended here.
std::vector<Row> PageRows(Db& db, const std::string& sql, std::vector<std::string> params,
                          const Paging& paging);
std::string JoinColumns(const Row& row);

Reply ListReply(Paging paging, long long total, const std::vector<Row>& rows);

// Groups of the owner: the id as stored (nullopt when the owner has no such group), the id of
// the group of that name, and a new group (its id, or the refusal: bad name, duplicate, limit).
std::optional<std::string> OwnedGroupId(Db& db, const std::string& owner,
                                        const std::string& groupId);
std::optional<std::string> GroupIdByName(Db& db, const std::string& owner, const std::string& name);
std::variant<std::string, Reply> CreateGroup(OpContext& c, const std::string& owner,
                                             const std::string& name);

// The handlers, by area.
Reply FetchUserInfo(OpContext& c);
Reply SignUp(OpContext& c);
Reply RequestPassword(OpContext& c);
Reply ChangePassword(OpContext& c);
Reply Login(OpContext& c);
Reply Heartbeat(OpContext& c);
Reply Logout(OpContext& c);
Reply SetVersion(OpContext& c);
Reply CheckVersion(OpContext& c);
Reply ClearSentMonth(OpContext& c);
Reply ClearScheduledMonth(OpContext& c);
Reply ClearDraftsMonth(OpContext& c);
Reply ListInbox(OpContext& c);
Reply SetInboxState(OpContext& c);
Reply ListPhraseClasses(OpContext& c);
Reply ListPhrases(OpContext& c);
Reply RemovePhrase(OpContext& c);
Reply ListGroups(OpContext& c);
Reply AddGroup(OpContext& c);
Reply RenameGroup(OpContext& c);
Reply RemoveGroup(OpContext& c);
Reply RemoveAllGroups(OpContext& c);
Reply ListContacts(OpContext& c);
Reply AddContact(OpContext& c);
Reply EditContact(OpContext& c);
Reply RemoveContact(OpContext& c);
Reply AddContactWithGroup(OpContext& c);

}  // namespace vedra::gwsim
