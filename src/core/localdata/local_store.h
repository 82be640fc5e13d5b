#pragma once
// The local copy of the subscriber's user record, contact groups and contacts: three tables in
// the files "datas/Users", "datas/Groups" and "datas/Contacts" of the program folder, shared by
// every number that has signed in on this computer. Registered at start-up as
// "FrameLocalDataSmsGw".
//
// Every operation takes its arguments as GBK strings and answers in the reply format of the
// gateway: "00000000" for a change, "00000000|count|" followed by one "#"-joined record and "|"
// per record for a query, or one of the texts "参数错误" (wrong number of arguments),
// "操作异常", "操作错误", "操作出错" (the operation failed; nothing was changed).
//
// Each operation is one transaction: when it answers, its change is on disk, and a program
// killed at any moment leaves every table readable with every answered change in it. Calls from
// several threads are serialised.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "localdata/local_op_codes.h"
#include "localdata/local_store_error.h"

namespace vedra {

namespace localdata {
class TableFile;
enum class TableId;
}  // namespace localdata

class TFrameLocalDataSmsGw {
 public:
  using Arg = std::string_view;

  // `programFolder` ends with a separator; its "datas" folder must exist (the store never
  // creates it). A missing table file is created holding only the placeholder record, whose
  // every column is "-". Throws LocalStoreError when a file cannot be created or read.
  explicit TFrameLocalDataSmsGw(const std::string& programFolder);
  ~TFrameLocalDataSmsGw();
  TFrameLocalDataSmsGw(const TFrameLocalDataSmsGw&) = delete;
  TFrameLocalDataSmsGw& operator=(const TFrameLocalDataSmsGw&) = delete;

  // Users. A reply lists a user record as user_isdn, user_name, email, link_phone, record_time,
  // trans_flag_isdn, trans_flag_email, user_type, recent_login, login_mac, heart_time,
  // signature, user_pwd, user_flag, the four Mainform_ and the four Msgnew_ columns, mosave,
  // mtsave.
  void InsertUser(Arg user_isdn, Arg user_name, Arg email, Arg link_phone, Arg record_time,
                  Arg trans_flag_isdn, Arg trans_flag_email, Arg user_type, Arg recent_login,
                  Arg login_mac, Arg heart_time, Arg signature, Arg mosave, Arg mtsave,
                  Arg user_pwd, Arg user_flag, Arg Mainform_width, Arg Mainform_height,
                  Arg Mainform_top, Arg Mainform_left, Arg Msgnew_width, Arg Msgnew_height,
                  Arg Msgnew_top, Arg Msgnew_left, std::string& reply);
  void QueryUser(Arg user_isdn, Arg user_flag, Arg Mainform_width, Arg Msgnew_width,
                 std::string& reply);
  // Sets the non-empty columns of the first record of user_isdn; a signature of the single
  // character 0x1C empties the signature.
  void UpdateUser(Arg user_isdn, Arg user_name, Arg email, Arg link_phone, Arg record_time,
                  Arg trans_flag_isdn, Arg trans_flag_email, Arg user_type, Arg recent_login,
                  Arg login_mac, Arg heart_time, Arg signature, Arg mosave, Arg mtsave,
                  Arg user_pwd, Arg user_flag, Arg Mainform_width, Arg Mainform_height,
                  Arg Mainform_top, Arg Mainform_left, Arg Msgnew_width, Arg Msgnew_height,
                  Arg Msgnew_top, Arg Msgnew_left, std::string& reply);
  void DeleteUser(Arg user_isdn, std::string& reply);

  // Groups, listed in the order they were inserted.
  void InsertGroup(Arg group_id, Arg owner_isdn, Arg group_name, Arg record_time, Arg mem_num,
                   std::string& reply);
  void QueryGroup(Arg owner_isdn, Arg group_id, Arg group_name, std::string& reply);
  // Matches on group_id alone, whatever the owner.
  void UpdateGroup(Arg group_id, Arg owner_isdn, Arg group_name, Arg record_time, Arg mem_num,
                   std::string& reply);
  // Without an owner nothing is removed; without a group every group of the owner is.
  void DeleteGroup(Arg owner_isdn, Arg group_id, std::string& reply);

  // Contacts, listed by member_name (GBK bytes), equal names in the order they were inserted.
  void InsertContact(Arg record_sn, Arg group_id, Arg owner_isdn, Arg member_isdn, Arg member_name,
                     Arg remark, Arg record_time, Arg sex, Arg email, Arg home_addr, Arg home_phone,
                     Arg corp_addr, Arg corp_phone, Arg corp_fax, std::string& reply);
  void QueryContact(Arg owner_isdn, Arg group_id, Arg member_isdn, Arg record_sn,
                    std::string& reply);
  void UpdateContact(Arg record_sn, Arg group_id, Arg owner_isdn, Arg member_isdn, Arg member_name,
                     Arg remark, Arg record_time, Arg sex, Arg email, Arg home_addr, Arg home_phone,
                     Arg corp_addr, Arg corp_phone, Arg corp_fax, std::string& reply);
  // Removes, by which arguments are given: the owner alone, every contact of the owner; owner and
  // serial, that contact; owner and group, the group's contacts; all four, the owner's other
  // contacts of that number in that group (the one with the serial kept). Otherwise nothing.
  void DeleteContact(Arg owner_isdn, Arg record_sn, Arg group_id, Arg member_isdn,
                     std::string& reply);

  // Runs the operation `code` (localop::k...) with its arguments joined by "|".
  void ExecuteLocalOp(std::uint32_t code, std::string_view args, std::string& reply);

  using Records = std::vector<std::vector<std::string>>;
  // The records QueryContact(owner_isdn, "", "", "") lists, each split into its fourteen
  // columns; null where that query fails. The search box asks for them on every keystroke, so
  // the list is kept and handed out again until the contacts table changes, whether through this
  // store or through another program.
  std::shared_ptr<const Records> OwnerContacts(Arg owner_isdn);

  // Runs work(), whose operations on contacts reach the contacts file in one transaction: each
  // operation still takes effect whole or not at all, but all of them are committed together
  // (one log write and sync instead of one each) and a program killed meanwhile leaves none of
  // them. Other threads' calls wait until work() returns. False when the commit failed, and
  // then none of work()'s changes to contacts is kept.
  bool ContactsInOneTransaction(const std::function<void()>& work);

  // Inserts the records, each the fourteen columns InsertContact takes, in one transaction:
  // all of them or, on a failure, none. Replies as InsertContact does ("参数错误" when a record
  // has another number of columns, and then nothing is inserted).
  void InsertContacts(const Records& records, std::string& reply);

 private:
  void Run(std::uint32_t code, std::initializer_list<Arg> args, std::string& reply);
  localdata::TableFile& Table(localdata::TableId id);
  // Whether every table file is still where it was opened.
  bool FilesPresent();

  std::recursive_mutex lock_;  // recursive: ContactsInOneTransaction holds it across its work
  std::unique_ptr<localdata::TableFile> Users_DS, Groups_DS, Contacts_DS;

  // The last list OwnerContacts handed out, and the contacts table's stamp it was read at.
  std::string contactsOwner_;
  std::uint64_t contactsStamp_ = 0;
  std::shared_ptr<const Records> contacts_;
};

}  // namespace vedra
