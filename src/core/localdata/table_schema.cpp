#include "localdata/table_schema.h"

namespace vedra::localdata {
namespace {

std::vector<std::string> Names(const std::vector<Column>& columns) {
  std::vector<std::string> names;
  for (const Column& c : columns) names.emplace_back(c.name);
  return names;
}

TableSchema MakeUsers() {
  TableSchema s;
  s.table = "Users_DS";
  s.file = "Users";
  s.columns = {{"user_isdn", 20},        {"user_name", 20},      {"email", 20},
               {"link_phone", 20},       {"record_time", 20},    {"trans_flag_isdn", 20},
               {"trans_flag_email", 20}, {"user_type", 20},      {"recent_login", 20},
               {"login_mac", 20},        {"heart_time", 20},     {"user_pwd", 20},
               {"user_flag", 20},        {"Mainform_width", 20}, {"Mainform_height", 20},
               {"Mainform_top", 20},     {"Mainform_left", 20},  {"Msgnew_width", 20},
               {"Msgnew_height", 20},    {"Msgnew_top", 20},     {"Msgnew_left", 20},
               {"signature", 100},       {"mosave", 20},         {"mtsave", 20}};
  // The server's user record first (signature, mosave, mtsave follow heart_time), then the
  // columns only this computer knows.
  s.insertOrder = {
      "user_isdn",       "user_name",        "email",           "link_phone",   "record_time",
      "trans_flag_isdn", "trans_flag_email", "user_type",       "recent_login", "login_mac",
      "heart_time",      "signature",        "mosave",          "mtsave",       "user_pwd",
      "user_flag",       "Mainform_width",   "Mainform_height", "Mainform_top", "Mainform_left",
      "Msgnew_width",    "Msgnew_height",    "Msgnew_top",      "Msgnew_left"};
  // Callers read the password at column 12 and the main window at 14 to 17: mosave and mtsave
  // come last.
  s.replyOrder = {
      "user_isdn",       "user_name",        "email",         "link_phone",   "record_time",
      "trans_flag_isdn", "trans_flag_email", "user_type",     "recent_login", "login_mac",
      "heart_time",      "signature",        "user_pwd",      "user_flag",    "Mainform_width",
      "Mainform_height", "Mainform_top",     "Mainform_left", "Msgnew_width", "Msgnew_height",
      "Msgnew_top",      "Msgnew_left",      "mosave",        "mtsave"};
  s.identifying = "user_isdn";
  s.order = "seq";
  s.indexes = {"CREATE INDEX IF NOT EXISTS Users_DS_isdn ON Users_DS (user_isdn)"};
  return s;
}

TableSchema MakeGroups() {
  TableSchema s;
  s.table = "Groups_DS";
  s.file = "Groups";
  s.columns = {{"group_id", 20},
               {"owner_isdn", 20},
               {"group_name", 20},
               {"record_time", 20},
               {"mem_num", 20}};
  s.insertOrder = s.replyOrder = Names(s.columns);
  s.identifying = "group_id";
  s.order = "seq";
  s.indexes = {"CREATE INDEX IF NOT EXISTS Groups_DS_owner ON Groups_DS (owner_isdn)",
               "CREATE INDEX IF NOT EXISTS Groups_DS_id ON Groups_DS (group_id)"};
  return s;
}

TableSchema MakeContacts() {
  TableSchema s;
  s.table = "Contacts_DS";
  s.file = "Contacts";
  s.columns = {{"record_sn", 20},   {"group_id", 20},  {"owner_isdn", 20},  {"member_isdn", 20},
               {"member_name", 20}, {"remark", 20},    {"record_time", 20}, {"sex", 20},
               {"email", 20},       {"home_addr", 20}, {"home_phone", 20},  {"corp_addr", 20},
               {"corp_phone", 20},  {"corp_fax", 20}};
  s.insertOrder = s.replyOrder = Names(s.columns);
  s.identifying = "record_sn";
  // Contacts are listed by name, compared as GBK bytes; equal names keep their stored order.
  s.order = "member_name, seq";
  // The tree reads a subscriber's contacts group by group or all at once, both by name; the
  // mirror finds a contact by its serial.
  s.indexes = {
      "CREATE INDEX IF NOT EXISTS Contacts_DS_group ON Contacts_DS "
      "(owner_isdn, group_id, member_name)",
      "CREATE INDEX IF NOT EXISTS Contacts_DS_owner ON Contacts_DS (owner_isdn, member_name)",
      "CREATE INDEX IF NOT EXISTS Contacts_DS_serial ON Contacts_DS (record_sn, owner_isdn, "
      "member_name)",
      // The mirror drops a number's other records in a group (a move, an edit, a group deleted
      // into another): one lookup each, where the group index walked the group's rows.
      "CREATE INDEX IF NOT EXISTS Contacts_DS_number ON Contacts_DS "
      "(owner_isdn, group_id, member_isdn)"};
  return s;
}

}  // namespace

std::size_t TableSchema::Width(std::string_view column) const {
  for (const Column& c : columns)
    if (column == c.name) return c.width;
  return 0;
}

std::string TableSchema::CreateTableSql() const {
  std::string sql =
      std::string("CREATE TABLE ") + table + " (" + kSequenceColumn + " INTEGER PRIMARY KEY";
  for (const Column& c : columns) {
    std::string name = c.name, width = std::to_string(c.width);
    sql += ", " + name + " BLOB NOT NULL DEFAULT x'' CHECK (length(" + name + ") <= " + width + ")";
  }
  return sql + ")";
}

const TableSchema& Schema(TableId id) {
  static const TableSchema users = MakeUsers(), groups = MakeGroups(), contacts = MakeContacts();
  switch (id) {
    case TableId::Users:
      return users;
    case TableId::Groups:
      return groups;
    case TableId::Contacts:
      break;
  }
  return contacts;
}

}  // namespace vedra::localdata
