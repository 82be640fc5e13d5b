#pragma once
// The import of rows read from a file: each valid row is added on the gateway first
// (AddContactWithGroup) and then, with the identifiers the server gave it, in the local store,
// its group created locally when missing. Rows that cannot be imported are listed by their
// 1-based row number in the report.
//
// The local copies are written in batches of up to kLocalBatch contacts, one store transaction
// each, and always before Run returns (at the end, a cancel or a lost connection): a transaction
// per row cost more than the row's request on a fast link. A run that is killed loses at most one
// batch of local copies of contacts the server holds; the next login's count check sees the
// difference and copies the list again.
#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "contacts/transfer/import_rows.h"

namespace vedra {
class TFrameTcpSmsGw;
class TFrameLocalDataSmsGw;
}  // namespace vedra

namespace vedra::transfer {

struct ImportOutcome {
  std::size_t total = 0;      // rows in the file
  std::size_t processed = 0;  // rows looked at before the end, a cancel or a lost connection
  std::size_t imported = 0;   // rows now on the server and in the local store
  // "第N行、" entries (the duplicates with their phone: "第N行13912345678、").
  std::string badNumbers, duplicates, unsuitable, refused, notSaved;
  bool cancelled = false;
  bool noConnection = false;  // the gateway could not be reached; the rest was not sent

  // The message for the user (GBK): the bad-number part, then the duplicates, each ending in
  // "；" when another part follows and in "。" at the end; then the rows that were too long or
  // held a separator, the rows the server refused or that met a network fault, and the rows that
  // reached the server but could not be saved locally; then a cancel or a lost connection. Empty
  // when every row was imported.
  std::string Report() const;
  // One line for scripts: how many rows were imported of how many.
  std::string Summary() const;
  // The counts for the user (GBK), shown above the report, also when every row was imported:
  // "共42行：成功导入40行，失败2行。", with the rows not looked at after a cancel or a lost
  // connection counted as "未处理".
  std::string Counts() const;
};

// What the import makes of a row before anything is sent, tested as the import tests it: a row
// the reader cut, or with a phone that is not digits after trimming, or too long or holding a
// separator, is refused; any other row is sent.
enum class RowCheck { Ok, BadNumber, Unsuitable };
RowCheck CheckRow(const ImportRow& row);

// The phone as it is sent: blanks and control characters trimmed at both ends.
std::string PhoneToSend(const ImportRow& row);

// What the preview of the rows read says (GBK): how many rows were read and how many of them are
// shown, and how many the import will refuse before sending, with the column order to check
// when a phone is not valid.
std::string PreviewSummary(const std::vector<ImportRow>& rows, std::size_t shown);

// "男" gives "1", "女" gives "2", anything else "0"; compared exactly.
std::string SexCode(const std::string& sexText);

class ContactImport {
 public:
  // Called after each row with the number of rows done and the total; returning false stops the
  // import after that row.
  using Progress = std::function<bool(std::size_t done, std::size_t total)>;

  ContactImport(TFrameTcpSmsGw& gateway, TFrameLocalDataSmsGw& store, std::string isdn);

  ImportOutcome Run(const std::vector<ImportRow>& rows, const Progress& progress = {});

  static constexpr std::size_t kLocalBatch = 64;

 private:
  // False when the gateway cannot be reached and the import should stop.
  bool ImportOne(std::size_t index, const ImportRow& row, ImportOutcome& outcome);
  // Queues the row's local copy, its group created first when the store lacks it; false when
  // the group could not be made.
  bool QueueLocalCopy(std::size_t index, const ImportRow& row, const std::string& groupName,
                      const std::string& recordSn, const std::string& groupId,
                      const std::string& sex, const std::string& phone);
  // Writes the queued copies in one transaction and counts them as imported, or as not saved.
  void FlushLocalCopies(ImportOutcome& outcome);

  TFrameTcpSmsGw& gateway_;
  TFrameLocalDataSmsGw& store_;
  std::string isdn_;
  std::set<std::string> localGroups_;  // group ids known to be in the local store
  std::vector<std::vector<std::string>> pending_;
  std::vector<std::size_t> pendingRows_;
};

}  // namespace vedra::transfer
