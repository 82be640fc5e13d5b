/*
 * Helpers shared by the group and contact dialogs: they test values for the wire separators, take
 * gateway list replies apart, read a group or contact back from the gateway, and pass its columns
 * to the local store through a notification. A gateway reply is split into '|' fields: the first
 * is the result code, the second a head record, and the rest '#'-separated records.
 * FirstListedRecord and ParseListPage both rely on that layout. Every lookup starts from the
 * signed-in subscriber's number in the globals, and the store lookups give nothing while it is
 * empty.
 */
#include "contacts/dialogs/dialog_support.h"

#include "app/global_var.h"
#include "app/notifications.h"
#include "gateway/tcp_sms_gw.h"
#include "localdata/local_store.h"
#include "localdata/query_records.h"
#include "localdata/split.h"
#include "platform/codec.h"

#include <algorithm>
#include <charconv>

namespace vedra {

bool HoldsSeparator(std::string_view text) {
  return FindSeparator(text, "|") != std::string_view::npos ||
         FindSeparator(text, "#") != std::string_view::npos;
}

// Only the text before the first '|' is compared, so a reply with no '|' is compared whole; a
// reply holding just the success code counts as success.
bool Succeeded(std::string_view reply) {
  return reply.substr(0, FindSeparator(reply, "|")) == kResultSuccess;
}

std::optional<std::vector<std::string>> FirstListedRecord(std::string_view reply) {
  const std::vector<std::string> fields = SplitFields(reply);
  // Field 1 is the head record, so a record needs at least three fields; a successful "code|head"
  // reply with no record still gives nullopt.
  if (fields.size() < 3 || fields[0] != kResultSuccess) return std::nullopt;
  // Only field 2 is split and any later records are ignored, which is why the callers ask for
  // pages of one record.
  return SplitKeepingLast(fields[2], "#");
}

std::string MirrorValues(const std::vector<std::string>& columns) {
  std::string values;
  // Every column, the last included, gets a trailing '|': {"7","a"} becomes "7|a|", and an empty
  // list gives an empty string.
  for (const std::string& c : columns) values += c + "|";
  return values;
}

void MirrorToLocalStore(const std::string& operation, const std::string& values) {
  Notify(notify::kLocalMirror, operation, values);
}

void RequestTreeRefresh(TGlobalVar& globals) {
  globals.setvalue(gv::kRefreshList, gv::kRefreshListSet);
}

bool MirrorGroupFromGateway(const DialogServices& s, const char* operation, std::string_view name) {
  const std::string isdn = s.globals.getvalue(gv::kIsdn);
  // Page 1 with a page size of 1 is asked for, with the name as the last argument, so only the
  // first record the gateway lists is mirrored.
  auto group = FirstListedRecord(s.gateway.ListGroups("1", "1", isdn, name));
  if (!group) return false;
  MirrorToLocalStore(operation, MirrorValues(*group));
  return true;
}

bool MirrorNewContactFromGateway(const DialogServices& s, std::string_view groupId,
                                 std::string_view number) {
  const std::string isdn = s.globals.getvalue(gv::kIsdn);
  // As for groups, one record is asked for, filtered by group, subscriber and number, and only the
  // first record listed is mirrored.
  auto contact = FirstListedRecord(s.gateway.ListContacts("1", "1", groupId, isdn, number));
  if (!contact) return false;
  MirrorToLocalStore("ContactAdd", MirrorValues(*contact));
  return true;
}

std::string TooLongMessage(const std::string& labelGbk, std::size_t bytes) {
  // The label and the limit are joined into one GBK text; for bytes 40 the limit appears as "40",
  // followed by the note that a Chinese character counts as two.
  return labelGbk + Text("不能超过") + std::to_string(bytes) + Text("个字符（一个汉字算两个）");
}

namespace {

// A list reply taken apart: its total (column 3 of the head record) and its records' columns.
struct ListPage {
  bool ok = false;
  // Stays 0 when the head has no fourth column; the caller then reads only page 1.
  long long total = 0;
  std::vector<std::vector<std::string>> records;
};

ListPage ParseListPage(std::string_view reply) {
  ListPage page;
  const std::vector<std::string> fields = SplitFields(reply);
  // Success needs only the head, so a successful reply with no records gives ok with an empty
  // list, which callers read as NotFound.
  if (fields.size() < 2 || fields[0] != kResultSuccess) return page;
  page.ok = true;
  const std::vector<std::string> head = SplitKeepingLast(fields[1], "#");
  if (head.size() > 3) {
    const std::string& t = head[3];
    // An out-of-range or non-numeric total becomes 0; a text such as "12x" still parses as 12.
    if (std::from_chars(t.data(), t.data() + t.size(), page.total).ec != std::errc())
      page.total = 0;
  }
  // Records start at field 2 and keep all their '#' columns; column counts are checked by the
  // callers.
  for (std::size_t i = 2; i < fields.size(); ++i)
    page.records.push_back(SplitKeepingLast(fields[i], "#"));
  return page;
}

using Status = GatewayRecord::Status;

}  // namespace

GatewayRecord ReadGroupFromGateway(const DialogServices& s, std::string_view groupId) {
  constexpr long long kPageSize = 20;
  // The gateway keeps at most 100 groups; a total beyond this many pages is not believed.
  constexpr long long kMostPages = 50;
  const std::string isdn = s.globals.getvalue(gv::kIsdn);
  // Starts at one page so that the first request is always made; the real page count is known only
  // after it.
  long long pages = 1;
  for (long long p = 1; p <= pages; ++p) {
    const ListPage page =
        ParseListPage(s.gateway.ListGroups(std::to_string(p), std::to_string(kPageSize), isdn, ""));
    if (!page.ok) return {Status::Failed, {}};
    // A group row has five columns with the id first; rows of another shape are passed over rather
    // than treated as a failure.
    for (const auto& r : page.records)
      if (r.size() == 5 && r[0] == groupId) return {Status::Found, r};
    // An empty page ends the search even when the total promised more pages.
    if (page.records.empty()) break;
    // Ceiling division, done on the first page only: a total of 45 gives (45+19)/20 = 3 pages,
    // capped at 50. A total of 0 gives 0 pages, so the loop stops after page 1.
    if (p == 1) pages = std::min(kMostPages, (page.total + kPageSize - 1) / kPageSize);
  }
  return {Status::NotFound, {}};
}

GatewayRecord ReadContactFromGateway(const DialogServices& s, std::string_view groupId,
                                     std::string_view number, std::string_view recordSn) {
  return ReadContactFromGateway(s.gateway, s.globals.getvalue(gv::kIsdn), groupId, number,
                                recordSn);
}

GatewayRecord ReadContactFromGateway(TFrameTcpSmsGw& gateway, std::string_view owner,
                                     std::string_view groupId, std::string_view number,
                                     std::string_view recordSn) {
  const ListPage page = ParseListPage(gateway.ListContacts("1", "1", groupId, owner, number));
  if (!page.ok) return {Status::Failed, {}};
  if (page.records.empty()) return {Status::NotFound, {}};
  const std::vector<std::string>& r = page.records.front();
  // A record of another width counts as a failed read, not as an absent one, so the server-error
  // notice is shown.
  if (r.size() != 14) return {Status::Failed, {}};
  // Column 0 is the record serial, 1 the group id and 3 the number. A different serial means the
  // number now belongs to another record, and that is reported as NotFound.
  if (r[0] != recordSn || r[1] != groupId || r[3] != number) return {Status::NotFound, {}};
  return {Status::Found, r};
}

std::string ReadBackNotice(GatewayRecord::Status status, bool contact) {
  // Any status other than Failed, Found included, gives a not-found text; the shown callers pass
  // only statuses other than Found.
  if (status == Status::Failed) return Text("无法从服务器读取资料，请稍后再试");
  return contact ? Text("服务器上没有该联系人，请重新登录后再试")
                 : Text("服务器上没有该组，请重新登录后再试");
}

std::optional<std::vector<std::string>> FindLocalGroup(const DialogServices& s,
                                                       std::string_view groupId) {
  const std::string isdn = s.globals.getvalue(gv::kIsdn);
  // Returns nullopt without querying when either key is empty.
  if (isdn.empty() || groupId.empty()) return std::nullopt;
  std::string reply;
  s.store.QueryGroup(isdn, groupId, "", reply);
  auto records = QueryRecords(reply);
  // A reply QueryRecords cannot read, or a row with fewer than five columns, counts as no group,
  // so callers may index columns 0 to 4.
  if (!records || records->empty() || records->front().size() < 5) return std::nullopt;
  return records->front();
}

std::vector<LocalGroup> LocalGroups(const DialogServices& s) {
  std::vector<LocalGroup> groups;
  const std::string isdn = s.globals.getvalue(gv::kIsdn);
  if (isdn.empty()) return groups;
  std::string reply;
  s.store.QueryGroup(isdn, "", "", reply);
  // An unreadable reply gives an empty list, the same as a subscriber with no groups. Rows with
  // fewer than three columns are skipped; column 0 is the id and column 2 the name.
  for (const Record& r : QueryRecords(reply).value_or(std::vector<Record>{}))
    if (r.size() >= 3) groups.push_back({r[0], r[2]});
  return groups;
}

}  // namespace vedra
