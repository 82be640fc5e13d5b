#include "op_support.h"

#include <algorithm>
#include <charconv>

#include "localdata/split.h"

namespace vedra::gwsim {

bool IsDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsMobileNumber(std::string_view text) {
  return text.size() == 11 && IsDigits(text) && text[0] == '1';
}

bool FitsInRecord(std::string_view text) {
  // Seen with the "|" that follows it in a reply: a last byte that would take that "|" as its
  // second byte breaks the record as surely as a "|" of its own.
  std::string followed(text);
  followed += '|';
  return FindSeparator(followed, "#") == std::string::npos &&
         FindSeparator(followed, "|") == text.size();
}

bool IsMonth(std::string_view text) {
  if (text.size() != 6 || !IsDigits(text)) return false;
  int month = (text[4] - '0') * 10 + (text[5] - '0');
  return month >= 1 && month <= 12;
}

std::optional<Paging> ParsePaging(std::string_view page, std::string_view size) {
  // Nine digits keep (page - 1) * size far inside 64 bits.
  auto parse = [](std::string_view text, long long& out) {
    if (!IsDigits(text) || text.size() > 9) return false;
    std::from_chars(text.data(), text.data() + text.size(), out);
    return out > 0;
  };
  Paging p;
  if (!parse(page, p.page) || !parse(size, p.size)) return std::nullopt;
  return p;
}

std::vector<Row> PageRows(Db& db, const std::string& sql, std::vector<std::string> params,
                          const Paging& paging) {
  params.push_back(std::to_string(paging.size));
  params.push_back(std::to_string((paging.page - 1) * paging.size));
  return db.Query(sql + " LIMIT ? OFFSET ?", params);
}

std::string JoinColumns(const Row& row) {
  std::string out;
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (i) out += '#';
    out += row[i];
  }
  return out;
}

Reply ListReply(Paging paging, long long total, const std::vector<Row>& rows) {
  Reply r = CodeOnly(code::kOk);
  paging.total = total;
  r.paging = paging;
  for (const Row& row : rows) r.records.push_back(JoinColumns(row));
  return r;
}

}  // namespace vedra::gwsim
