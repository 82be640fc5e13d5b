/*
 * Declares the simulator's tables and indexes in one Exec, using IF NOT EXISTS throughout, so it
 * can run at every start on a kept database. Subscribers are keyed by their number. Groups,
 * contacts, messages, phrase classes and phrases carry the owner's number and AUTOINCREMENT ids.
 * Contacts and phrases refer to their group or class by that id.
 */
#include "sim_schema.h"

namespace vedra::gwsim {

// Columns default to empty text or '0', so inserts may name only some of them. The folder CHECK
// admits inbox, sent, scheduled and drafts; any other folder fails the insert with a DbError.
// contact_groups_owner serves lookups by owner and group name. versions and signup_refusals have
// text primary keys, so a repeated key is refused, or skipped under OR IGNORE.
void CreateSchema(Db& db) {
  // Every value is text as it travels on the wire (GBK); ids are numbers assigned here.
  db.Exec(R"sql(
CREATE TABLE IF NOT EXISTS subscribers (
  user_isdn TEXT PRIMARY KEY, password TEXT NOT NULL DEFAULT '', removed INTEGER NOT NULL DEFAULT 0,
  user_name TEXT NOT NULL DEFAULT '', email TEXT NOT NULL DEFAULT '',
  link_phone TEXT NOT NULL DEFAULT '', record_time TEXT NOT NULL DEFAULT '',
  trans_flag_isdn TEXT NOT NULL DEFAULT '0', trans_flag_email TEXT NOT NULL DEFAULT '0',
  user_type TEXT NOT NULL DEFAULT '1', recent_login TEXT NOT NULL DEFAULT '',
  login_mac TEXT NOT NULL DEFAULT '', heart_time TEXT NOT NULL DEFAULT '',
  signature TEXT NOT NULL DEFAULT '', mosave TEXT NOT NULL DEFAULT '0',
  mtsave TEXT NOT NULL DEFAULT '0');
CREATE TABLE IF NOT EXISTS contact_groups (
  group_id INTEGER PRIMARY KEY AUTOINCREMENT, owner_isdn TEXT NOT NULL,
  group_name TEXT NOT NULL, record_time TEXT NOT NULL DEFAULT '');
CREATE INDEX IF NOT EXISTS contact_groups_owner ON contact_groups (owner_isdn, group_name);
CREATE TABLE IF NOT EXISTS contacts (
  record_sn INTEGER PRIMARY KEY AUTOINCREMENT, group_id INTEGER NOT NULL,
  owner_isdn TEXT NOT NULL, member_isdn TEXT NOT NULL, member_name TEXT NOT NULL DEFAULT '',
  remark TEXT NOT NULL DEFAULT '', record_time TEXT NOT NULL DEFAULT '',
  sex TEXT NOT NULL DEFAULT '', email TEXT NOT NULL DEFAULT '',
  home_addr TEXT NOT NULL DEFAULT '', home_phone TEXT NOT NULL DEFAULT '',
  corp_addr TEXT NOT NULL DEFAULT '', corp_phone TEXT NOT NULL DEFAULT '',
  corp_fax TEXT NOT NULL DEFAULT '');
CREATE INDEX IF NOT EXISTS contacts_group ON contacts (group_id, member_isdn);
CREATE INDEX IF NOT EXISTS contacts_owner ON contacts (owner_isdn, member_isdn);
CREATE TABLE IF NOT EXISTS messages (
  msg_id INTEGER PRIMARY KEY AUTOINCREMENT, owner_isdn TEXT NOT NULL,
  folder TEXT NOT NULL CHECK (folder IN ('inbox', 'sent', 'scheduled', 'drafts')),
  peer_isdn TEXT NOT NULL DEFAULT '', content TEXT NOT NULL DEFAULT '',
  msg_time TEXT NOT NULL DEFAULT '', month TEXT NOT NULL DEFAULT '',
  state TEXT NOT NULL DEFAULT '0');
CREATE INDEX IF NOT EXISTS messages_owner ON messages (owner_isdn, folder, month);
CREATE TABLE IF NOT EXISTS phrase_classes (
  class_id INTEGER PRIMARY KEY AUTOINCREMENT, owner_isdn TEXT NOT NULL,
  class_name TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS phrases (
  phrase_id INTEGER PRIMARY KEY AUTOINCREMENT, class_id INTEGER NOT NULL,
  owner_isdn TEXT NOT NULL, content TEXT NOT NULL DEFAULT '');
CREATE INDEX IF NOT EXISTS phrases_owner ON phrases (owner_isdn, class_id);
CREATE TABLE IF NOT EXISTS versions (version TEXT PRIMARY KEY);
CREATE TABLE IF NOT EXISTS signup_refusals (user_isdn TEXT PRIMARY KEY, result_code TEXT NOT NULL);
)sql");
}

}  // namespace vedra::gwsim
