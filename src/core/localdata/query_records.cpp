/*
 * Turns a query reply into records, accepting only a reply whose first field is the success code.
 */
#include "localdata/query_records.h"

#include "localdata/split.h"

namespace vedra {

std::optional<std::vector<Record>> QueryRecords(std::string_view reply) {
  std::vector<std::string> fields = SplitFields(reply);
  if (fields.size() < 2 || fields[0] != "00000000") return std::nullopt;
  std::vector<Record> records;
  records.reserve(fields.size() - 2);
  // Field 1, the count, is skipped and not checked against the records.
  for (std::size_t i = 2; i < fields.size(); ++i)
    records.push_back(SplitKeepingLast(fields[i], "#"));
  return records;
}

}  // namespace vedra
