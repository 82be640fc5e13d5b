// Contact groups.
#include "op_support.h"

namespace vedra::gwsim {
namespace {
// Each group row ends with its contact count, which a subquery takes per group, so a listed group
// shows how many contacts it holds.
constexpr const char* kGroupColumns =
    "g.group_id, g.owner_isdn, g.group_name, g.record_time, "
    "(SELECT count(*) FROM contacts c WHERE c.group_id = g.group_id)";

// A name must be non-empty, at most kGroupNameBytes bytes and accepted by FitsInRecord;
// CreateGroup and RenameGroup both apply this test.
bool GroupNameFits(const std::string& name) {
  return !name.empty() && name.size() <= kGroupNameBytes && FitsInRecord(name);
}

}  // namespace

// Matches on id and owner together, so the id of another subscriber's group gives nullopt, just as
// an unknown id does.
std::optional<std::string> OwnedGroupId(Db& db, const std::string& owner,
                                        const std::string& groupId) {
  auto rows = db.Query("SELECT group_id FROM contact_groups WHERE group_id = ? AND owner_isdn = ?",
                       {groupId, owner});
  if (rows.empty()) return std::nullopt;
  return rows[0][0];
}

std::optional<std::string> GroupIdByName(Db& db, const std::string& owner,
                                         const std::string& name) {
  auto rows = db.Query(
      "SELECT group_id FROM contact_groups WHERE owner_isdn = ? AND group_name = ? LIMIT 1",
      {owner, name});
  if (rows.empty()) return std::nullopt;
  return rows[0][0];
}

// Returns the new group's id or the refusal to send, checked in this order: a bad name, a name the
// owner already uses, or an owner who already has kMaxGroups groups.
std::variant<std::string, Reply> CreateGroup(OpContext& c, const std::string& owner,
                                             const std::string& name) {
  if (!GroupNameFits(name)) return CodeOnly(code::kBadValue);
  if (GroupIdByName(c.db, owner, name)) return CodeOnly(code::kExists);
  if (c.db.Count("SELECT count(*) FROM contact_groups WHERE owner_isdn = ?", {owner}) >= kMaxGroups)
    return CodeOnly(code::kGroupLimit);
  c.db.Change("INSERT INTO contact_groups (owner_isdn, group_name, record_time) VALUES (?, ?, ?)",
              {owner, name, c.now});
  return std::to_string(c.db.LastInsertId());
}

Reply ListGroups(OpContext& c) {
  auto paging = ParsePaging(c.f[0], c.f[1]);
  if (!paging) return CodeOnly(code::kBadValue);
  // An empty name lists every group; a name looks that one group up.
  std::string where =
      " FROM contact_groups g WHERE g.owner_isdn = ? AND (? = '' OR g.group_name = ?)";
  // The name goes in twice, once for each placeholder of the empty-or-equal test.
  std::vector<std::string> params = {c.f[2], c.f[3], c.f[3]};
  long long total = std::stoll(c.db.Query("SELECT count(*)" + where, params)[0][0]);
  auto rows =
      PageRows(c.db, std::string("SELECT ") + kGroupColumns + where + " ORDER BY g.group_id",
               params, *paging);
  return ListReply(*paging, total, rows);
}

Reply AddGroup(OpContext& c) {
  auto created = CreateGroup(c, c.f[0], c.f[1]);
  if (auto* refusal = std::get_if<Reply>(&created)) return *refusal;
  return CodeOnly(code::kOk);
}

Reply RenameGroup(OpContext& c) {
  const std::string& name = c.f[1];
  const std::string& owner = c.request.number;
  auto id = OwnedGroupId(c.db, owner, c.f[0]);
  if (!id) return CodeOnly(code::kNotFound);
  if (!GroupNameFits(name)) return CodeOnly(code::kBadValue);
  // Keeping the group's current name is allowed, because the match is then the group itself.
  if (auto other = GroupIdByName(c.db, owner, name); other && *other != *id)
    return CodeOnly(code::kExists);
  c.db.Change("UPDATE contact_groups SET group_name = ?, record_time = ? WHERE group_id = ?",
              {name, c.now, *id});
  return CodeOnly(code::kOk);
}

Reply RemoveGroup(OpContext& c) {
  const std::string& owner = c.f[1];
  const std::string& mode = c.f[2];
  // Mode "0" moves the contacts into the group named in field 3 before this group is removed; mode
  // "1" removes the contacts along with the group.
  if (mode != "0" && mode != "1") return CodeOnly(code::kBadValue);
  auto id = OwnedGroupId(c.db, owner, c.f[0]);
  if (!id) return CodeOnly(code::kNotFound);
  if (mode == "0") {
    auto target = OwnedGroupId(c.db, owner, c.f[3]);
    if (!target) return CodeOnly(code::kNotFound);
    if (*target == *id) return CodeOnly(code::kBadValue);
    // A group holds a number once: the moved record replaces the one the target group had, as
    // the client's own copy does when it repeats the move.
    c.db.Change(
        "DELETE FROM contacts WHERE group_id = ? AND member_isdn IN "
        "(SELECT member_isdn FROM contacts WHERE group_id = ?)",
        {*target, *id});
    // This runs after the delete above, so no number ends up twice in the target group.
    c.db.Change("UPDATE contacts SET group_id = ? WHERE group_id = ?", {*target, *id});
  }
  // After a move this finds nothing; in mode "1" it removes the group's contacts before the group
  // row.
  c.db.Change("DELETE FROM contacts WHERE group_id = ?", {*id});
  c.db.Change("DELETE FROM contact_groups WHERE group_id = ?", {*id});
  return CodeOnly(code::kOk);
}

Reply RemoveAllGroups(OpContext& c) {
  // Removes both the contacts and the groups of the number in field 0.
  c.db.Change("DELETE FROM contacts WHERE owner_isdn = ?", {c.f[0]});
  c.db.Change("DELETE FROM contact_groups WHERE owner_isdn = ?", {c.f[0]});
  return CodeOnly(code::kOk);
}

}  // namespace vedra::gwsim
