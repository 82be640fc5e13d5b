// Contacts: each belongs to one group of its owner, and a group holds a number once.
#include "op_support.h"

namespace vedra::gwsim {
namespace {
constexpr const char* kContactColumns =
    "record_sn, group_id, owner_isdn, member_isdn, member_name, remark, record_time, sex, email, "
    "home_addr, home_phone, corp_addr, corp_phone, corp_fax";

// The ten values from member_isdn to corp_fax, starting at field first. Refused when the number
// is empty, a value would break the record's columns or is longer than the server keeps.
std::optional<std::vector<std::string>> ContactValues(const std::vector<std::string>& f,
                                                      std::size_t first) {
  std::vector<std::string> values(f.begin() + first, f.begin() + first + 10);
  if (values[0].empty()) return std::nullopt;
  for (std::size_t i = 0; i < values.size(); ++i)
    if (!FitsInRecord(values[i]) || values[i].size() > kContactFieldBytes[i]) return std::nullopt;
  return values;
}

bool GroupHasNumber(Db& db, const std::string& groupId, const std::string& number,
                    const std::string& exceptRecord = "") {
  return db.Count(
             "SELECT count(*) FROM contacts WHERE group_id = ? AND member_isdn = ? "
             "AND record_sn <> ?",
             {groupId, number, exceptRecord.empty() ? "0" : exceptRecord}) > 0;
}

std::string InsertContact(OpContext& c, const std::string& groupId, const std::string& owner,
                          const std::vector<std::string>& v) {
  c.db.Query(
      "INSERT INTO contacts (group_id, owner_isdn, member_isdn, member_name, remark, sex, email, "
      "home_addr, home_phone, corp_addr, corp_phone, corp_fax, record_time) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {groupId, owner, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], c.now});
  return std::to_string(c.db.LastInsertId());
}
}  // namespace

Reply ListContacts(OpContext& c) {
  auto paging = ParsePaging(c.f[0], c.f[1]);
  if (!paging) return CodeOnly(code::kBadValue);
  // An empty group means every group, an empty number any number. Only the conditions given
  // go into the query, so that SQLite reads a group's contacts through its index: with an
  // "? = '' OR" form it scanned every contact of the owner for each page (some 70 ms a page at
  // 100,000 contacts).
  std::string where = " FROM contacts WHERE owner_isdn = ?";
  std::vector<std::string> params = {c.f[3]};
  if (!c.f[2].empty()) {
    where += " AND group_id = ?";
    params.push_back(c.f[2]);
  }
  if (!c.f[5].empty()) {
    where += " AND member_isdn = ?";
    params.push_back(c.f[5]);
  }
  long long total = std::stoll(c.db.Query("SELECT count(*)" + where, params)[0][0]);
  auto rows =
      PageRows(c.db, std::string("SELECT ") + kContactColumns + where + " ORDER BY record_sn",
               params, *paging);
  return ListReply(*paging, total, rows);
}

Reply AddContact(OpContext& c) {
  const std::string& owner = c.f[1];
  auto group = OwnedGroupId(c.db, owner, c.f[0]);
  if (!group) return CodeOnly(code::kNotFound);
  auto values = ContactValues(c.f, 2);
  if (!values) return CodeOnly(code::kBadValue);
  if (GroupHasNumber(c.db, *group, (*values)[0])) return CodeOnly(code::kExists);
  InsertContact(c, *group, owner, *values);
  return CodeOnly(code::kOk);
}

Reply AddContactWithGroup(OpContext& c) {
  const std::string& owner = c.f[1];
  auto values = ContactValues(c.f, 2);
  if (!values) return CodeOnly(code::kBadValue);
  std::string group;
  if (auto existing = GroupIdByName(c.db, owner, c.f[0])) {
    group = *existing;
    if (GroupHasNumber(c.db, group, (*values)[0])) return CodeOnly(code::kExists);
  } else {
    auto created = CreateGroup(c, owner, c.f[0]);
    if (auto* refusal = std::get_if<Reply>(&created)) return *refusal;
    group = std::get<std::string>(created);
  }
  Reply r = CodeOnly(code::kOk);
  r.head = InsertContact(c, group, owner, *values) + "#" + group;
  return r;
}

Reply EditContact(OpContext& c) {
  const std::string& owner = c.request.number;
  auto record = c.db.Query("SELECT record_sn FROM contacts WHERE record_sn = ? AND owner_isdn = ?",
                           {c.f[0], owner});
  if (record.empty()) return CodeOnly(code::kNotFound);
  const std::string& sn = record[0][0];
  auto group = OwnedGroupId(c.db, owner, c.f[4]);
  if (!group) return CodeOnly(code::kNotFound);
  // The fields come in the order member_isdn, member_name, remark, group_id, sex, ...
  std::vector<std::string> ordered = {c.f[1], c.f[2], c.f[3]};
  ordered.insert(ordered.end(), c.f.begin() + 5, c.f.end());
  auto values = ContactValues(ordered, 0);
  if (!values) return CodeOnly(code::kBadValue);
  if (GroupHasNumber(c.db, *group, (*values)[0], sn)) return CodeOnly(code::kExists);
  const auto& v = *values;
  c.db.Query(
      "UPDATE contacts SET group_id = ?, member_isdn = ?, member_name = ?, remark = ?, sex = ?, "
      "email = ?, home_addr = ?, home_phone = ?, corp_addr = ?, corp_phone = ?, corp_fax = ?, "
      "record_time = ? WHERE record_sn = ?",
      {*group, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], c.now, sn});
  return CodeOnly(code::kOk);
}

Reply RemoveContact(OpContext& c) {
  int changed = c.db.Change("DELETE FROM contacts WHERE record_sn = ? AND owner_isdn = ?",
                            {c.f[0], c.request.number});
  return CodeOnly(changed ? code::kOk : code::kNotFound);
}

}  // namespace vedra::gwsim
