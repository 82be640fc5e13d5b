#include "contacts/dialogs/dialog_support.h"

#include "app/global_var.h"
#include "app/notifications.h"
#include "gateway/tcp_sms_gw.h"
#include "localdata/local_store.h"
#include "localdata/query_records.h"
#include "localdata/split.h"

namespace vedra {

bool HoldsSeparator(std::string_view text) {
  return FindSeparator(text, "|") != std::string_view::npos ||
         FindSeparator(text, "#") != std::string_view::npos;
}

bool Succeeded(std::string_view reply) {
  return reply.substr(0, FindSeparator(reply, "|")) == kResultSuccess;
}

std::optional<std::vector<std::string>> FirstListedRecord(std::string_view reply) {
  const std::vector<std::string> fields = SplitFields(reply);
  if (fields.size() < 3 || fields[0] != kResultSuccess) return std::nullopt;
  return SplitKeepingLast(fields[2], "#");
}

std::string MirrorValues(const std::vector<std::string>& columns) {
  std::string values;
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
  auto group = FirstListedRecord(s.gateway.ListGroups("1", "1", isdn, name));
  if (!group) return false;
  MirrorToLocalStore(operation, MirrorValues(*group));
  return true;
}

bool MirrorNewContactFromGateway(const DialogServices& s, std::string_view groupId,
                                 std::string_view number) {
  const std::string isdn = s.globals.getvalue(gv::kIsdn);
  auto contact = FirstListedRecord(s.gateway.ListContacts("1", "1", groupId, isdn, number));
  if (!contact) return false;
  MirrorToLocalStore("ContactAdd", MirrorValues(*contact));
  return true;
}

std::vector<LocalGroup> LocalGroups(const DialogServices& s) {
  std::vector<LocalGroup> groups;
  const std::string isdn = s.globals.getvalue(gv::kIsdn);
  if (isdn.empty()) return groups;
  std::string reply;
  s.store.QueryGroup(isdn, "", "", reply);
  for (const Record& r : QueryRecords(reply).value_or(std::vector<Record>{}))
    if (r.size() >= 3) groups.push_back({r[0], r[2]});
  return groups;
}

}  // namespace vedra
