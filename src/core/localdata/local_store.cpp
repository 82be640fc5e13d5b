/*
 * Implements the store: one TableFile per table under the program folder's "datas", and entry
 * points that each take the recursive lock_ before touching them. Every typed method joins its
 * arguments with "|" through Run and hands them to ExecuteLocalOp, which checks the files, finds
 * the operation by code, counts the split arguments and turns any exception from RunOp into that
 * operation's failure text. OwnerContacts keeps the last owner's contact list until the contacts
 * file's change stamp moves. ContactsInOneTransaction and InsertContacts group contact writes into
 * one transaction.
 */
#include "localdata/local_store.h"

#include <filesystem>

#include "localdata/local_op_codes.h"
#include "localdata/local_ops.h"
#include "localdata/split.h"
#include "localdata/table_file.h"
#include "platform/codec.h"

namespace vedra {
using localdata::TableFile;
using localdata::TableId;

// If a TableFile constructor throws, the store is not built, and the tables already opened are
// released by their unique_ptr members.
TFrameLocalDataSmsGw::TFrameLocalDataSmsGw(const std::string& programFolder) {
  const std::filesystem::path datas = std::filesystem::path(programFolder) / "datas";
  Users_DS = std::make_unique<TableFile>(TableId::Users, datas);
  Groups_DS = std::make_unique<TableFile>(TableId::Groups, datas);
  Contacts_DS = std::make_unique<TableFile>(TableId::Contacts, datas);
}

// Defined here, where TableFile is a complete type, so that the unique_ptr members can delete it.
TFrameLocalDataSmsGw::~TFrameLocalDataSmsGw() = default;

// Contacts, like any value outside the three names, falls through to Contacts_DS.
TableFile& TFrameLocalDataSmsGw::Table(TableId id) {
  switch (id) {
    case TableId::Users:
      return *Users_DS;
    case TableId::Groups:
      return *Groups_DS;
    case TableId::Contacts:
      break;
  }
  return *Contacts_DS;
}

// Stops at the first table in kAllTables whose file is gone; each entry point asks this under the
// lock before it reads or writes.
bool TFrameLocalDataSmsGw::FilesPresent() {
  for (TableId id : localdata::kAllTables)
    if (!Table(id).Exists()) return false;
  return true;
}

std::shared_ptr<const TFrameLocalDataSmsGw::Records> TFrameLocalDataSmsGw::OwnerContacts(
    Arg owner_isdn) {
  std::lock_guard guard(lock_);
  if (!FilesPresent()) return nullptr;
  try {
    // The stamp is read before the query. A change landing between the two leaves a newer list
    // under an older stamp, so the next call rereads it rather than keep a stale list.
    const std::uint64_t stamp = Contacts_DS->ChangeStamp();
    // A hit needs all three: a list, the same stamp and the same owner. Callers holding an earlier
    // list keep it alive through their shared_ptr after it is replaced.
    if (contacts_ && stamp == contactsStamp_ && owner_isdn == contactsOwner_) return contacts_;
    // FindOp cannot return null here, because MakeOps lists this code.
    const localdata::OpSpec& op = *localdata::FindOp(localop::kQueryContact);
    contacts_ = std::make_shared<const Records>(
        localdata::QueryRows(op, *Contacts_DS, {std::string(owner_isdn), "", "", ""}));
    // Owner and stamp are stored only after QueryRows has succeeded.
    contactsOwner_ = owner_isdn;
    contactsStamp_ = stamp;
    return contacts_;
  } catch (const std::exception&) {
    // The list is dropped, so the next call queries again instead of handing out one read before
    // the failure.
    contacts_.reset();
    return nullptr;
  }
}

// lock_ is held across work(); it is recursive, so the operations work() calls on this thread take
// it again without blocking.
bool TFrameLocalDataSmsGw::ContactsInOneTransaction(const std::function<void()>& work) {
  std::lock_guard guard(lock_);
  if (!FilesPresent()) {
    work();  // every operation refuses on its own
    return false;
  }
  try {
    Contacts_DS->BeginBatch();
  } catch (const std::exception&) {
    work();  // one transaction each, as without a batch
    return true;
  }
  // An exception from work() itself, or from EndBatch, lands here. AbortBatch then drops the
  // batch's changes.
  try {
    work();
    Contacts_DS->EndBatch();
    return true;
  } catch (const std::exception&) {
    Contacts_DS->AbortBatch();
    return false;
  }
}

void TFrameLocalDataSmsGw::ExecuteLocalOp(std::uint32_t code, std::string_view args,
                                          std::string& reply) {
  std::lock_guard guard(lock_);
  // A table file removed behind the program's back: nothing may be written to a file that no
  // longer exists, and the next start creates it anew.
  if (!FilesPresent()) {
    reply = Text("操作异常");
    return;
  }
  // An unknown code gets the same text as a missing file.
  const localdata::OpSpec* op = localdata::FindOp(code);
  if (!op) {
    reply = Text("操作异常");
    return;
  }
  // An empty last argument counts too: the number of items is the number of "|" in `args` plus
  // one. (Appending a "|" and dropping the empty last piece would give the same, except after a
  // last argument ending in a lone lead byte, which would take the appended "|" as its second
  // byte and lose an argument.)
  const std::vector<std::string> items = SplitKeepingLast(args, "|");
  // For example, DeleteGroup with "138|" gives two items and runs; with "138" it gives one and
  // answers "参数错误".
  if (items.size() != op->arguments.size()) {
    reply = Text("参数错误");
    return;
  }
  try {
    localdata::RunOp(*op, Table(op->table), items, reply);
  } catch (const std::exception&) {
    // Users and groups answer "操作异常", InsertContact and QueryContact "操作错误", UpdateContact and
    // DeleteContact "操作出错".
    reply = localdata::FailureText(op->failure);
  }
}

// Nothing is escaped. {"a", "", "b"} becomes "a||b", three items again; an argument that itself
// holds "|" splits into more items and fails the count.
void TFrameLocalDataSmsGw::Run(std::uint32_t code, std::initializer_list<Arg> args,
                               std::string& reply) {
  std::string joined;
  bool first = true;
  for (Arg a : args) {
    if (!first) joined += '|';
    joined.append(a);
    first = false;
  }
  ExecuteLocalOp(code, joined, reply);
}

// The argument order is the users table's insert order, which MakeOps uses for both InsertUser and
// UpdateUser. A query reply lists the columns in another order, with mosave and mtsave last.
void TFrameLocalDataSmsGw::InsertUser(Arg user_isdn, Arg user_name, Arg email, Arg link_phone,
                                      Arg record_time, Arg trans_flag_isdn, Arg trans_flag_email,
                                      Arg user_type, Arg recent_login, Arg login_mac,
                                      Arg heart_time, Arg signature, Arg mosave, Arg mtsave,
                                      Arg user_pwd, Arg user_flag, Arg Mainform_width,
                                      Arg Mainform_height, Arg Mainform_top, Arg Mainform_left,
                                      Arg Msgnew_width, Arg Msgnew_height, Arg Msgnew_top,
                                      Arg Msgnew_left, std::string& reply) {
  Run(localop::kInsertUser,
      {user_isdn,       user_name,        email,           link_phone,   record_time,
       trans_flag_isdn, trans_flag_email, user_type,       recent_login, login_mac,
       heart_time,      signature,        mosave,          mtsave,       user_pwd,
       user_flag,       Mainform_width,   Mainform_height, Mainform_top, Mainform_left,
       Msgnew_width,    Msgnew_height,    Msgnew_top,      Msgnew_left},
      reply);
}

// Only the non-empty arguments become equality filters; all four empty lists every user record.
void TFrameLocalDataSmsGw::QueryUser(Arg user_isdn, Arg user_flag, Arg Mainform_width,
                                     Arg Msgnew_width, std::string& reply) {
  Run(localop::kQueryUser, {user_isdn, user_flag, Mainform_width, Msgnew_width}, reply);
}

// user_isdn is also the lookup value, since Update binds the first argument to the identifying
// column. Empty arguments keep their columns.
void TFrameLocalDataSmsGw::UpdateUser(Arg user_isdn, Arg user_name, Arg email, Arg link_phone,
                                      Arg record_time, Arg trans_flag_isdn, Arg trans_flag_email,
                                      Arg user_type, Arg recent_login, Arg login_mac,
                                      Arg heart_time, Arg signature, Arg mosave, Arg mtsave,
                                      Arg user_pwd, Arg user_flag, Arg Mainform_width,
                                      Arg Mainform_height, Arg Mainform_top, Arg Mainform_left,
                                      Arg Msgnew_width, Arg Msgnew_height, Arg Msgnew_top,
                                      Arg Msgnew_left, std::string& reply) {
  Run(localop::kUpdateUser,
      {user_isdn,       user_name,        email,           link_phone,   record_time,
       trans_flag_isdn, trans_flag_email, user_type,       recent_login, login_mac,
       heart_time,      signature,        mosave,          mtsave,       user_pwd,
       user_flag,       Mainform_width,   Mainform_height, Mainform_top, Mainform_left,
       Msgnew_width,    Msgnew_height,    Msgnew_top,      Msgnew_left},
      reply);
}

// Unlike the other deletes, an empty user_isdn still forms a condition.
void TFrameLocalDataSmsGw::DeleteUser(Arg user_isdn, std::string& reply) {
  Run(localop::kDeleteUser, {user_isdn}, reply);
}

void TFrameLocalDataSmsGw::InsertGroup(Arg group_id, Arg owner_isdn, Arg group_name,
                                       Arg record_time, Arg mem_num, std::string& reply) {
  Run(localop::kInsertGroup, {group_id, owner_isdn, group_name, record_time, mem_num}, reply);
}

void TFrameLocalDataSmsGw::QueryGroup(Arg owner_isdn, Arg group_id, Arg group_name,
                                      std::string& reply) {
  Run(localop::kQueryGroup, {owner_isdn, group_id, group_name}, reply);
}

// group_id comes first because Update takes the first argument as its lookup value.
void TFrameLocalDataSmsGw::UpdateGroup(Arg group_id, Arg owner_isdn, Arg group_name,
                                       Arg record_time, Arg mem_num, std::string& reply) {
  Run(localop::kUpdateGroup, {group_id, owner_isdn, group_name, record_time, mem_num}, reply);
}

void TFrameLocalDataSmsGw::DeleteGroup(Arg owner_isdn, Arg group_id, std::string& reply) {
  Run(localop::kDeleteGroup, {owner_isdn, group_id}, reply);
}

void TFrameLocalDataSmsGw::InsertContact(Arg record_sn, Arg group_id, Arg owner_isdn,
                                         Arg member_isdn, Arg member_name, Arg remark,
                                         Arg record_time, Arg sex, Arg email, Arg home_addr,
                                         Arg home_phone, Arg corp_addr, Arg corp_phone,
                                         Arg corp_fax, std::string& reply) {
  Run(localop::kInsertContact,
      {record_sn, group_id, owner_isdn, member_isdn, member_name, remark, record_time, sex, email,
       home_addr, home_phone, corp_addr, corp_phone, corp_fax},
      reply);
}

void TFrameLocalDataSmsGw::QueryContact(Arg owner_isdn, Arg group_id, Arg member_isdn,
                                        Arg record_sn, std::string& reply) {
  Run(localop::kQueryContact, {owner_isdn, group_id, member_isdn, record_sn}, reply);
}

void TFrameLocalDataSmsGw::UpdateContact(Arg record_sn, Arg group_id, Arg owner_isdn,
                                         Arg member_isdn, Arg member_name, Arg remark,
                                         Arg record_time, Arg sex, Arg email, Arg home_addr,
                                         Arg home_phone, Arg corp_addr, Arg corp_phone,
                                         Arg corp_fax, std::string& reply) {
  Run(localop::kUpdateContact,
      {record_sn, group_id, owner_isdn, member_isdn, member_name, remark, record_time, sex, email,
       home_addr, home_phone, corp_addr, corp_phone, corp_fax},
      reply);
}

// The order owner, serial, group, member gives DeleteConditions its pattern bits 8, 4, 2 and 1.
// For example, owner and group alone make 0b1010.
void TFrameLocalDataSmsGw::DeleteContact(Arg owner_isdn, Arg record_sn, Arg group_id,
                                         Arg member_isdn, std::string& reply) {
  Run(localop::kDeleteContact, {owner_isdn, record_sn, group_id, member_isdn}, reply);
}

// Goes to the table directly rather than through ExecuteLocalOp. Every record's count is checked
// before anything is written, so a single wrong record leaves the file untouched.
void TFrameLocalDataSmsGw::InsertContacts(const Records& records, std::string& reply) {
  std::lock_guard guard(lock_);
  if (!FilesPresent()) {
    reply = Text("操作异常");
    return;
  }
  const localdata::OpSpec& op = *localdata::FindOp(localop::kInsertContact);
  for (const std::vector<std::string>& record : records)
    if (record.size() != op.arguments.size()) {
      reply = Text("参数错误");
      return;
    }
  // An empty list succeeds without opening a transaction.
  if (records.empty()) {
    reply = "00000000";
    return;
  }
  TableFile& table = *Contacts_DS;
  const localdata::TableSchema& schema = table.schema();
  try {
    // A key of its own beside the operations' statements, which run their own transaction.
    localdata::Statement& insert =
        table.Prepared((std::uint64_t{op.code} << 32) | 0x80000000u, [&] {
          std::string columns, values;
          for (std::size_t i = 0; i < op.arguments.size(); ++i) {
            columns += (i ? ", " : "") + op.arguments[i];
            values += (i ? ", ?" : "?") + std::to_string(i + 1);
          }
          return std::string("INSERT INTO ") + schema.table + " (" + columns + ") VALUES (" +
                 values + ")";
        });
    table.Begin();
    try {
      for (const std::vector<std::string>& record : records) {
        localdata::StatementUse use(insert);
        // Each value is cut to its column's width by GbkCut, as a single insert does.
        for (std::size_t i = 0; i < record.size(); ++i)
          insert.BindBlob(static_cast<int>(i + 1),
                          GbkCut(record[i], schema.Width(op.arguments[i])));
        insert.Run();
      }
      table.Commit();
    } catch (...) {
      // Rolled back whole, then rethrown to the outer catch, which answers InsertContact's failure
      // text, "操作错误".
      table.Rollback();
      throw;
    }
    reply = "00000000";
  } catch (const std::exception&) {
    reply = localdata::FailureText(op.failure);
  }
}

}  // namespace vedra
