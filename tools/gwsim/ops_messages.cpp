// The inbox, the other message folders and the stock phrases.
#include "op_support.h"

namespace vedra::gwsim {
namespace {
// State "4" is what the client's clean-up sets: the message is deleted and no longer listed.
constexpr const char* kDeletedState = "4";

// Deletes the messages in one folder for the owner in field 0 and the month in field 1; a month
// that IsMonth rejects is refused before any row is touched.
Reply ClearMonth(OpContext& c, const char* folder) {
  if (!IsMonth(c.f[1])) return CodeOnly(code::kBadValue);
  c.db.Change("DELETE FROM messages WHERE owner_isdn = ? AND folder = ? AND month = ?",
              {c.f[0], folder, c.f[1]});
  return CodeOnly(code::kOk);
}
}  // namespace

// Each wrapper only names the folder, and all three read their fields the same way.
Reply ClearSentMonth(OpContext& c) { return ClearMonth(c, "sent"); }
Reply ClearScheduledMonth(OpContext& c) { return ClearMonth(c, "scheduled"); }
Reply ClearDraftsMonth(OpContext& c) { return ClearMonth(c, "drafts"); }

Reply ListInbox(OpContext& c) {
  auto paging = ParsePaging(c.f[0], c.f[1]);
  const std::string& month = c.f[8];
  // Field 2 is the owner and field 8 the month; an empty month passes, and any other month must
  // pass IsMonth.
  if (!paging || (!month.empty() && !IsMonth(month))) return CodeOnly(code::kBadValue);
  // An empty month lists every month.
  std::string where =
      " FROM messages WHERE owner_isdn = ? AND folder = 'inbox' AND state <> ? "
      "AND (? = '' OR month = ?)";
  std::vector<std::string> params = {c.f[2], kDeletedState, month, month};
  long long total = std::stoll(c.db.Query("SELECT count(*)" + where, params)[0][0]);
  // Newest first; messages with the same time are then ordered by id, so successive pages see one
  // fixed order.
  auto rows = PageRows(c.db,
                       "SELECT msg_id, peer_isdn, content, msg_time, state" + where +
                           " ORDER BY msg_time DESC, msg_id DESC",
                       params, *paging);
  return ListReply(*paging, total, rows);
}

Reply SetInboxState(OpContext& c) {
  const std::string& month = c.f[1];
  // Field 0 is the message and field 2 the new state, which must be digits; the owner comes from
  // the request itself, not from a field.
  if (!IsDigits(c.f[2]) || (!month.empty() && !IsMonth(month))) return CodeOnly(code::kBadValue);
  int changed = c.db.Change(
      "UPDATE messages SET state = ? WHERE msg_id = ? AND owner_isdn = ? AND folder = 'inbox' "
      "AND (? = '' OR month = ?)",
      {c.f[2], c.f[0], c.request.number, month, month});
  // When no row changed, because the id is unknown, belongs to someone else or lies in another
  // month, the reply is kNotFound.
  return CodeOnly(changed ? code::kOk : code::kNotFound);
}

Reply ListPhraseClasses(OpContext& c) {
  auto rows = c.db.Query(
      "SELECT k.class_id, k.class_name, (SELECT count(*) FROM phrases p "
      "WHERE p.class_id = k.class_id) FROM phrase_classes k WHERE k.owner_isdn = ? "
      "ORDER BY k.class_id",
      {c.f[0]});
  long long count = static_cast<long long>(rows.size());
  // All classes go back as one page; the size is at least 1, so an owner with no classes still
  // gets page 1 of size 1.
  return ListReply(Paging{1, std::max(count, 1LL), 0}, count, rows);
}

Reply ListPhrases(OpContext& c) {
  auto paging = ParsePaging(c.f[0], c.f[1]);
  if (!paging) return CodeOnly(code::kBadValue);
  // An empty class lists the phrases of every class.
  std::string where = " FROM phrases WHERE owner_isdn = ? AND (? = '' OR class_id = ?)";
  // Field 3 is the owner and field 2 the class, which goes in twice for the two placeholders.
  std::vector<std::string> params = {c.f[3], c.f[2], c.f[2]};
  long long total = std::stoll(c.db.Query("SELECT count(*)" + where, params)[0][0]);
  auto rows = PageRows(c.db, "SELECT phrase_id, class_id, content" + where + " ORDER BY phrase_id",
                       params, *paging);
  return ListReply(*paging, total, rows);
}

Reply RemovePhrase(OpContext& c) {
  int changed = c.db.Change("DELETE FROM phrases WHERE phrase_id = ? AND owner_isdn = ?",
                            {c.f[0], c.request.number});
  return CodeOnly(changed ? code::kOk : code::kNotFound);
}

}  // namespace vedra::gwsim
