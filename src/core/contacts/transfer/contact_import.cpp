/*
 * Checks rows read from an import file, sends each acceptable one to the gateway as a new contact,
 * and then copies it into the local store under the record and group identifiers from the server's
 * reply. Run walks the rows in order through ImportOne. ImportOne classifies a row with CheckRow,
 * sends it, and on success passes it to QueueLocalCopy. The copies collect in pending_ and
 * pendingRows_ until FlushLocalCopies writes them. Each failure is added to one of the
 * ImportOutcome lists, which Report and Counts turn into text, and PreviewSummary uses the same
 * CheckRow so its counts match what the import refuses.
 */
#include "contacts/transfer/contact_import.h"

#include <algorithm>

#include "gateway/reply_format.h"
#include "gateway/tcp_sms_gw.h"
#include "localdata/local_store.h"
#include "localdata/local_store_error.h"
#include "localdata/query_records.h"
#include "localdata/split.h"
#include "platform/codec.h"

namespace vedra::transfer {
namespace {

// The cast to unsigned char keeps GBK bytes at 0x80 and above from counting as blanks, so only
// space, ASCII controls and DEL are trimmed.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; }

std::string Trimmed(std::string_view s) {
  while (!s.empty() && IsBlankOrControl(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlankOrControl(s.back())) s.remove_suffix(1);
  return std::string(s);
}

bool IsDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The index is 0-based, so index 0 gives "第1行".
std::string RowEntry(std::size_t index) {
  return Text("第") + std::to_string(index + 1) + Text("行");
}

// A field holding "|" would add a field to the request, one holding "#" a column to the record
// the server and the local store give back; a row beyond kMaxRowBytes is no contact.
bool Unsuitable(const ImportRow& row) {
  std::size_t bytes = 0;
  for (const std::string& field : row) {
    bytes += field.size();
    if (FindSeparator(field, "|") != std::string::npos ||
        FindSeparator(field, "#") != std::string::npos)
      return true;
  }
  // The limit applies to the sum of all fields, not to any single field.
  return bytes > kMaxRowBytes;
}

bool Succeeded(const std::string& reply) { return reply == kResultSuccess; }

}  // namespace

std::string SexCode(const std::string& sexText) {
  if (sexText == Text("男")) return "1";
  if (sexText == Text("女")) return "2";
  return "0";
}

std::string ImportOutcome::Report() const {
  // Each part: its list (without the last "、") and its reason.
  std::vector<std::string> parts;
  const auto add = [&](const std::string& list, const char* reason) {
    // An empty list adds no part, so the remaining parts keep their fixed order.
    if (list.empty()) return;
    parts.push_back(list.substr(0, list.size() - Text("、").size()) + Text(reason));
  };
  add(badNumbers, "因\"联系人电话\"不规则或为空，导入失败");
  add(duplicates, "因同组重号，导入失败");
  add(unsuitable, "因内容过长或含有\"|\"、\"#\"，导入失败");
  add(refused, "因服务器拒绝或网络故障，导入失败");
  add(notSaved, "已添加到服务器，但未能保存到本机，请重新登录以同步");
  std::string report;
  // Parts are joined by "；" and the last one ends in "。", so two parts give "A；B。".
  for (std::size_t i = 0; i < parts.size(); ++i)
    report += parts[i] + Text(i + 1 < parts.size() ? "；" : "。");
  const std::string counts = Text("（共") + std::to_string(total) + Text("行，已处理") +
                             std::to_string(processed) + Text("行，导入") +
                             std::to_string(imported) + Text("个联系人）");
  // Run breaks on whichever happens first, so at most one of the two flags is set.
  if (noConnection)
    report += Text("无法连接服务器，导入已中止") + counts + Text("。");
  else if (cancelled)
    report += Text("导入已取消") + counts + Text("。");
  return report;
}

std::string ImportOutcome::Summary() const {
  return Text("导入") + std::to_string(imported) + Text("个联系人，共") + std::to_string(total) +
         Text("行");
}

std::string ImportOutcome::Counts() const {
  // Clamped so the unsigned subtraction cannot wrap. For example, 42 rows all processed with 40
  // imported gives "失败2行".
  const std::size_t failed = processed - std::min(imported, processed);
  std::string text = Text("共") + std::to_string(total) + Text("行：成功导入") +
                     std::to_string(imported) + Text("行，失败") + std::to_string(failed) +
                     Text("行");
  if (processed < total) text += Text("，未处理") + std::to_string(total - processed) + Text("行");
  return text + Text("。");
}

std::string PhoneToSend(const ImportRow& row) { return Trimmed(row[kPhone]); }

// The checks run in a fixed order, so a row with a bad phone that also holds a separator counts
// only as BadNumber.
RowCheck CheckRow(const ImportRow& row) {
  // A row the reader cut is too long whatever its phone field holds.
  if (RowWasCut(row)) return RowCheck::Unsuitable;
  if (!IsDigits(PhoneToSend(row))) return RowCheck::BadNumber;
  if (Unsuitable(row)) return RowCheck::Unsuitable;
  return RowCheck::Ok;
}

std::string PreviewSummary(const std::vector<ImportRow>& rows, std::size_t shown) {
  std::size_t badNumbers = 0, unsuitable = 0;
  for (const ImportRow& row : rows) {
    switch (CheckRow(row)) {
      case RowCheck::BadNumber:
        ++badNumbers;
        break;
      case RowCheck::Unsuitable:
        ++unsuitable;
        break;
      case RowCheck::Ok:
        break;
    }
  }
  // The loop above does nothing for no rows, so this check can follow it.
  if (rows.empty()) return Text("文件中没有可导入的行。");
  std::string text = Text("共读取") + std::to_string(rows.size()) + Text("行");
  if (rows.size() > shown) text += Text("，下面是前") + std::to_string(shown) + Text("行");
  text += Text("。");
  if (badNumbers == 0 && unsuitable == 0) return text + Text("没有发现有问题的行。");
  std::vector<std::string> parts;
  if (badNumbers > 0)
    parts.push_back(std::to_string(badNumbers) + Text("行的\"联系人电话\"不规则或为空"));
  if (unsuitable > 0)
    parts.push_back(std::to_string(unsuitable) + Text("行内容过长或含有\"|\"、\"#\""));
  // At least one count is nonzero here, so parts[0] exists.
  text += parts[0];
  if (parts.size() > 1) text += Text("，") + parts[1];
  text += Text("，这些行（标红）不会导入。");
  if (badNumbers > 0)
    text += Text(
        "每行依次为：组名，联系人名称，联系人电话，备注，性别，邮箱地址，家庭住址，"
        "家庭电话，公司地址，公司电话，公司传真；请检查各列的顺序。");
  return text;
}

// Only references to the gateway and the store are kept, so both must outlive this object.
ContactImport::ContactImport(TFrameTcpSmsGw& gateway, TFrameLocalDataSmsGw& store, std::string isdn)
    : gateway_(gateway), store_(store), isdn_(std::move(isdn)) {}

ImportOutcome ContactImport::Run(const std::vector<ImportRow>& rows, const Progress& progress) {
  ImportOutcome outcome;
  outcome.total = rows.size();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const bool reachable = ImportOne(i, rows[i], outcome);
    // This is set before the break, so the row that lost the connection counts as processed.
    outcome.processed = i + 1;
    if (!reachable) {
      outcome.noConnection = true;
      break;
    }
    // Flushing when the queue reaches kLocalBatch keeps one store transaction per batch instead of
    // per row.
    if (pending_.size() >= kLocalBatch) FlushLocalCopies(outcome);
    // A false return on the last row is ignored because nothing is left to skip, so cancelled is
    // set only when rows remain.
    if (progress && !progress(i + 1, rows.size()) && i + 1 < rows.size()) {
      outcome.cancelled = true;
      break;
    }
  }
  // This also runs after either break, so contacts already on the server are still saved locally.
  FlushLocalCopies(outcome);
  return outcome;
}

bool ContactImport::ImportOne(std::size_t index, const ImportRow& row, ImportOutcome& outcome) {
  switch (CheckRow(row)) {
    case RowCheck::BadNumber:
      // A refused row returns true: it is listed, and the import goes on.
      outcome.badNumbers += RowEntry(index) + Text("、");
      return true;
    case RowCheck::Unsuitable:
      outcome.unsuitable += RowEntry(index) + Text("、");
      return true;
    case RowCheck::Ok:
      break;
  }
  const std::string phone = PhoneToSend(row);
  // The member dialog sends "默认" for a subscriber without groups; a row without a group goes
  // to the same group, under the same name on the server and here.
  const std::string groupName = row[kGroupName].empty() ? Text("默认") : row[kGroupName];
  const std::string sex = SexCode(row[kSex]);
  ContactDetails details{phone,           row[kContactName], row[kRemark],    sex,
                         row[kEmail],     row[kHomeAddr],    row[kHomePhone], row[kCorpAddr],
                         row[kCorpPhone], row[kCorpFax]};
  const std::string reply = gateway_.AddContactWithGroup(groupName, isdn_, details);
  const std::vector<std::string> fields = SplitFields(reply);
  // An empty reply leaves the code empty, which later fails the success test and is counted as
  // refused.
  const std::string code = fields.empty() ? std::string() : fields[0];
  if (code == transport::kNoConnection) {
    outcome.refused += RowEntry(index) + Text("、");
    // The row is listed as refused, and false stops Run.
    return false;
  }
  if (code == "00000001") {
    outcome.duplicates += RowEntry(index) + phone + Text("、");
    return true;
  }
  const std::vector<std::string> ids =
      fields.size() > 1 ? SplitColumns(fields[1]) : std::vector<std::string>();
  // The second field must split into at least a record serial number and a group id, both
  // nonempty, to be used locally.
  if (code != kResultSuccess || ids.size() < 2 || ids[0].empty() || ids[1].empty()) {
    outcome.refused += RowEntry(index) + Text("、");
    return true;
  }
  if (!QueueLocalCopy(index, row, groupName, ids[0], ids[1], sex, phone))
    outcome.notSaved += RowEntry(index) + Text("、");
  return true;
}

bool ContactImport::QueueLocalCopy(std::size_t index, const ImportRow& row,
                                   const std::string& groupName, const std::string& recordSn,
                                   const std::string& groupId, const std::string& sex,
                                   const std::string& phone) {
  try {
    // localGroups_ lets the store be queried for a group only once per ContactImport.
    if (!localGroups_.contains(groupId)) {
      std::string reply;
      store_.QueryGroup(isdn_, groupId, "", reply);
      const auto groups = QueryRecords(reply);
      // A reply that QueryRecords cannot parse leaves the group's state unknown, so no copy is
      // queued.
      if (!groups) return false;
      if (groups->empty()) {
        store_.InsertGroup(groupId, isdn_, groupName, "", "", reply);
        if (!Succeeded(reply)) return false;
      }
      // Recorded whether the group was found or just inserted.
      localGroups_.insert(groupId);
    }
  } catch (const std::exception&) {
    return false;  // a table that cannot be written: the row is reported, the import goes on
  }
  // The fields follow the stored contact columns, with the owner taken from isdn_ and the record
  // time left empty.
  pending_.push_back({recordSn, groupId, isdn_, phone, row[kContactName], row[kRemark], "", sex,
                      row[kEmail], row[kHomeAddr], row[kHomePhone], row[kCorpAddr],
                      row[kCorpPhone], row[kCorpFax]});
  // Kept parallel to pending_ so that a failed flush can name each row.
  pendingRows_.push_back(index);
  return true;
}

void ContactImport::FlushLocalCopies(ImportOutcome& outcome) {
  if (pending_.empty()) return;
  std::string reply;
  try {
    store_.InsertContacts(pending_, reply);
  } catch (const std::exception&) {
    // A throw is treated like a refused write: the cleared reply fails Succeeded.
    reply.clear();
  }
  if (Succeeded(reply)) {
    outcome.imported += pending_.size();
  } else {
    // The batch is one transaction, so on failure every queued row is reported as not saved.
    for (std::size_t row : pendingRows_) outcome.notSaved += RowEntry(row) + Text("、");
  }
  // Both queues are cleared together to keep them parallel.
  pending_.clear();
  pendingRows_.clear();
}

}  // namespace vedra::transfer
