/*
 * Builds the rows an export writes from the local store. Each contact record is mapped onto the
 * eleven title columns, every value is cut to kExportWidth bytes, and the sex code becomes text.
 * CollectExportRows queries the subscriber's groups and contacts and buckets the contacts by group
 * id. It emits them group by group in the stored group order, then appends contacts whose group
 * was not found. ExportExtension and ExportFileName choose a format's extension and the final file
 * name.
 */
#include "contacts/transfer/export_table.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "localdata/local_store.h"
#include "localdata/query_records.h"
#include "platform/codec.h"

namespace vedra::transfer {
namespace {

// Contact record columns.
enum : std::size_t {
  kRecordSn,
  kGroupId,
  kOwner,
  kMemberIsdn,
  kMemberName,
  kRemarkColumn,
  kRecordTime,
  kSexColumn,
  kEmailColumn,
  kHomeAddrColumn,
  kHomePhoneColumn,
  kCorpAddrColumn,
  kCorpPhoneColumn,
  kCorpFaxColumn,
  // The number of contact record columns, 14; shorter records are skipped as contacts.
  kContactColumns
};

std::string Cut(const std::string& value) { return std::string(GbkCut(value, kExportWidth)); }

std::string SexText(const std::string& code) {
  if (code == "1") return Text("男");
  if (code == "2") return Text("女");
  return "-";
}

}  // namespace

const ExportRow& ExportTitles() {
  static const ExportRow titles = {Text("组名称"),   Text("联系人姓名"), Text("联系人电话"),
                                   Text("备注"),     Text("性别"),       Text("邮箱地址"),
                                   Text("家庭住址"), Text("家庭电话"),   Text("公司地址"),
                                   Text("公司电话"), Text("公司传真")};
  return titles;
}

ExportRow ExportRowOf(const std::string& groupName, const std::vector<std::string>& c) {
  // Indexes past the end of the record give an empty value instead of reading out of range.
  auto column = [&](std::size_t i) { return i < c.size() ? Cut(c[i]) : std::string(); };
  // The phone column is taken from kMemberIsdn, and SexText sees the already cut code.
  return {Cut(groupName),           column(kMemberName),         column(kMemberIsdn),
          column(kRemarkColumn),    SexText(column(kSexColumn)), column(kEmailColumn),
          column(kHomeAddrColumn),  column(kHomePhoneColumn),    column(kCorpAddrColumn),
          column(kCorpPhoneColumn), column(kCorpFaxColumn)};
}

std::vector<ExportRow> CollectExportRows(TFrameLocalDataSmsGw& store, const std::string& isdn) {
  std::vector<ExportRow> rows;
  // An empty subscriber returns no rows without querying the store.
  if (isdn.empty()) return rows;
  std::string reply;
  store.QueryGroup(isdn, "", "", reply);
  const auto groups = QueryRecords(reply);
  store.QueryContact(isdn, "", "", "", reply);
  const auto contacts = QueryRecords(reply);
  // A group query that fails is tolerated, but without contacts there is nothing to export.
  if (!contacts) return rows;
  // Contacts by group, each group's list in the store's name order.
  std::map<std::string, std::vector<const Record*>> byGroup;
  for (const Record& c : *contacts)
    if (c.size() >= kContactColumns) byGroup[c[kGroupId]].push_back(&c);
  rows.reserve(contacts->size());
  std::set<std::string> seen;
  if (groups)
    for (const Record& g : *groups) {
      // g[0] is the group id and g[2] its name; a repeated id is skipped so that its contacts are
      // not written twice.
      if (g.size() < 3 || !seen.insert(g[0]).second) continue;
      const auto it = byGroup.find(g[0]);
      if (it == byGroup.end()) continue;
      for (const Record* c : it->second) rows.push_back(ExportRowOf(g[2], *c));
    }
  // byGroup is a std::map, so the contacts left over follow in group id order.
  for (const auto& [groupId, members] : byGroup)
    if (!seen.count(groupId))
      for (const Record* c : members) rows.push_back(ExportRowOf("", *c));
  return rows;
}

const char* ExportExtension(ExportFormat format) {
  switch (format) {
    case ExportFormat::Csv:
    case ExportFormat::CsvUtf8:
      return "csv";
    case ExportFormat::Html:
      return "htm";
    case ExportFormat::Rtf:
      return "rtf";
    case ExportFormat::Xls:
      return "xls";
    case ExportFormat::Xlsx:
      return "xlsx";
  }
  // Reached only for a value outside the enumerators.
  return "csv";
}

std::string ExportFileName(const std::string& chosen, ExportFormat format) {
  const std::string extension = ExportExtension(format);
  // For example, "list.CSV" with Csv is returned unchanged, while "list" becomes "list.csv".
  const bool has = chosen.size() >= extension.size() &&
                   std::equal(extension.begin(), extension.end(),
                              chosen.end() - static_cast<long>(extension.size()),
                              [](char a, char b) { return std::tolower(a) == std::tolower(b); });
  return has ? chosen : chosen + "." + extension;
}

}  // namespace vedra::transfer
