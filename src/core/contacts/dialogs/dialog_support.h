#pragma once
// What the group and contact dialogs share: the services they work with, what they need from
// their window, and the helpers for reading a record back from the gateway and handing it to
// the local store.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vedra {

class TFrameTcpSmsGw;
class TFrameLocalDataSmsGw;
class TGlobalVar;

// Global variables through which the main window hands the selected group or contact over.
namespace gv {
inline constexpr const char* kContactGroupId = "ContactGroupId";
inline constexpr const char* kContactGroupName = "ContactGroupName";
inline constexpr const char* kContactMembername = "ContactMembername";
inline constexpr const char* kContactMemberisdn = "ContactMemberisdn";
inline constexpr const char* kContactMemberremark = "ContactMemberremark";
inline constexpr const char* kContactMemberrecordsn = "ContactMemberrecordsn";
inline constexpr const char* kContactsex = "Contactsex";
inline constexpr const char* kContactemail = "Contactemail";
inline constexpr const char* kContacthomeaddr = "Contacthomeaddr";
inline constexpr const char* kContacthomephone = "Contacthomephone";
inline constexpr const char* kCorpaddr = "corpaddr";
inline constexpr const char* kCorpphone = "corpphone";
inline constexpr const char* kCorpfax = "corpfax";
// A number a module hands to the add-contact form (read once, then emptied).
inline constexpr const char* kPresetContactisdn = "contactisdn";
inline constexpr const char* kRefreshListSet = "refreshlist";
}  // namespace gv

struct DialogServices {
  TFrameTcpSmsGw& gateway;
  TFrameLocalDataSmsGw& store;
  TGlobalVar& globals;
};

// What a dialog's controller asks of its window.
class IDialogWindow {
 public:
  virtual ~IDialogWindow() = default;
  // The red label `LabelError`; the dialog stays open.
  virtual void ShowError(const std::string& gbk) = 0;
  virtual void CloseDialog() = 0;
};

// A question box with OK and Cancel; true for OK.
class IQuestionBox {
 public:
  virtual ~IQuestionBox() = default;
  virtual bool Ask(const std::string& textGbk, const std::string& captionGbk) = 0;
};

// True when `text` holds "|" or "#" as a character of its own: such a value would shift every
// field after it on the wire and every column after it in the store.
bool HoldsSeparator(std::string_view text);

// The first record of a gateway list reply "00000000|head|record|…", split into its columns;
// nullopt for a failure or a reply without a record.
std::optional<std::vector<std::string>> FirstListedRecord(std::string_view reply);

// The values of a local-update notification: each column followed by "|".
std::string MirrorValues(const std::vector<std::string>& columns);

// True when field 0 of the reply is the success code.
bool Succeeded(std::string_view reply);

// Reads the group `name` of the signed-in subscriber back from the gateway and hands it to the
// local store ("GroupAdd" or "GroupEdit"). False when the gateway lists no such group.
bool MirrorGroupFromGateway(const DialogServices& s, const char* operation, std::string_view name);

// Reads the contact `number` of group `groupId` back from the gateway and hands it to the local
// store ("ContactAdd"). False when the gateway lists no such contact.
bool MirrorNewContactFromGateway(const DialogServices& s, std::string_view groupId,
                                 std::string_view number);

// The longest group name the gateway keeps, in bytes of GBK (a Chinese character takes two). The
// gateway refuses a longer name; the dialogs refuse it before asking.
inline constexpr std::size_t kGroupNameBytes = 40;

// The red-label message for a value of the field `labelGbk` longer than `bytes`.
std::string TooLongMessage(const std::string& labelGbk, std::size_t bytes);

// The gateway's own copy of a group or a contact, read before a form is filled with it: the
// local copy keeps 20 bytes of each column, and a form filled from it would send the cut values
// back as if the user had typed them.
struct GatewayRecord {
  enum class Status { Found, NotFound, Failed };
  Status status = Status::Failed;
  std::vector<std::string> columns;  // the group's 5 or the contact's 14, when found
};
// The group `groupId` of the signed-in subscriber, looked for page by page in the gateway's
// list of groups (a page that fails ends the search as Failed, one that brings nothing as
// NotFound; the pages asked for are bounded by the total the first page gives).
GatewayRecord ReadGroupFromGateway(const DialogServices& s, std::string_view groupId);
// The contact `number` of group `groupId`; found only when it is still the record `recordSn`.
GatewayRecord ReadContactFromGateway(const DialogServices& s, std::string_view groupId,
                                     std::string_view number, std::string_view recordSn);
// The same for the subscriber `owner`.
GatewayRecord ReadContactFromGateway(TFrameTcpSmsGw& gateway, std::string_view owner,
                                     std::string_view groupId, std::string_view number,
                                     std::string_view recordSn);
// The notice for a read that did not find the record (`contact` or a group).
std::string ReadBackNotice(GatewayRecord::Status status, bool contact);

// The names of the signed-in subscriber's groups in the local store, in stored order, with
// their ids beside them.
struct LocalGroup {
  std::string group_id;
  std::string group_name;
};
std::vector<LocalGroup> LocalGroups(const DialogServices& s);

// Asks the main window to repeat a gateway change in the local store (notification 1048).
void MirrorToLocalStore(const std::string& operation, const std::string& values);

void RequestTreeRefresh(TGlobalVar& globals);

// The local group `groupId` of the signed-in subscriber (its five columns), or nullopt.
std::optional<std::vector<std::string>> FindLocalGroup(const DialogServices& s,
                                                       std::string_view groupId);

}  // namespace vedra
