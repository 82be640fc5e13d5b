// The import against the simulator: gateway first, then the local store with the server's ids.
#if __has_include("gateway_simulator.h")

#include <algorithm>

#include <gtest/gtest.h>

#include "contacts/transfer/contact_import.h"
#include "contacts/transfer/import_file.h"
#include "transfer_fixture.h"

using namespace vedra;
using namespace vedra::transfer;
using transfertest::kSubscriber;
using transfertest::Row;

namespace {

class ImportTest : public transfertest::TransferFixture {
 protected:
  ImportOutcome Import(const std::vector<ImportRow>& rows,
                       const ContactImport::Progress& progress = {}) {
    ContactImport import(*gw, *store, kSubscriber);
    return import.Run(rows, progress);
  }
};

// Row 1 carries all eleven columns in the order group, name, phone, remark, sex, email, home
// address, home phone, company address, company phone, company fax; row 2 has an empty group and
// only name and phone.
TEST_F(ImportTest, RowsReachServerAndStoreWithTheServersIds) {
  const ImportOutcome outcome = Import({Row({"朋友", "张三", " 13912345678 ", "老同学", "女",
                                             "zs@a.cn", "家", "1", "公司", "2", "3"}),
                                        Row({"", "李四", "13912345679"})});
  EXPECT_EQ(outcome.imported, 2u);
  EXPECT_EQ(outcome.Report(), "");
  // The server rows are ordered by record_sn, so server[0] is the first imported row; columns are
  // 0 record_sn, 1 group_id, 2 group_name, 3 member_isdn, 4 sex, 5 corp_fax.
  const auto server = sim->Sql(
      "SELECT c.record_sn, c.group_id, g.group_name, c.member_isdn, c.sex, c.corp_fax "
      "FROM contacts c JOIN contact_groups g USING (group_id) ORDER BY c.record_sn");
  ASSERT_EQ(server.size(), 2u);
  EXPECT_EQ(server[0][2], ToGbk("朋友"));
  EXPECT_EQ(server[0][3], "13912345678");  // trimmed
  // The sex "女" of row 1 is sent as code "2", matching SexCode below.
  EXPECT_EQ(server[0][4], "2");
  EXPECT_EQ(server[1][2], ToGbk("默认"));  // an empty group name is the default group
  EXPECT_EQ(server[1][4], "0");

  std::string reply;
  // Empty group, number and record arguments ask the store for all of the subscriber's contacts.
  store->QueryContact(kSubscriber, "", "", "", reply);
  const auto local = QueryRecords(reply).value();
  ASSERT_EQ(local.size(), 2u);
  for (const auto& row : server) {
    // The server's group_id, number and record_sn must find exactly one local contact, so the
    // local copy carries the ids the server gave.
    store->QueryContact(kSubscriber, row[1], row[3], row[0], reply);
    EXPECT_EQ(QueryRecords(reply).value().size(), 1u) << row[3];
    store->QueryGroup(kSubscriber, row[1], "", reply);
    const auto groups = QueryRecords(reply).value();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0][2], row[2]);
  }
}

// Rows 1, 3 and 4 are sent; row 6 reuses row 1's number in another group and is accepted, which
// makes four imports.
TEST_F(ImportTest, BothFailureKindsInOneReport) {
  // Rows 2 and 5 have bad numbers (hyphens, empty); row 7 is already in its group.
  const ImportOutcome outcome =
      Import({Row({"朋友", "甲", "13900000001"}), Row({"朋友", "乙", "139-0000-0002"}),
              Row({"朋友", "丙", "13900000003"}), Row({"朋友", "丁", "13900000004"}), Row({}),
              Row({"同事", "戊", "13900000001"}), Row({"朋友", "己", "13900000003"})});
  EXPECT_EQ(FromGbk(outcome.Report()),
            "第2行、第5行因\"联系人电话\"不规则或为空，导入失败；"
            "第7行13900000003因同组重号，导入失败。");
  EXPECT_EQ(outcome.imported, 4u);
  EXPECT_EQ(LocalContacts().size(), 4u);

  // A run with only bad-number failures ends its report with "。" and has no duplicate part.
  const ImportOutcome onlyBad = Import({Row({"朋友", "庚", "1390000000x"})});
  EXPECT_EQ(FromGbk(onlyBad.Report()), "第1行因\"联系人电话\"不规则或为空，导入失败。");
}

// Rows 1 to 3 fail before sending; the callback runs after each row, so when done is 4 the fault
// is set and only the fifth row's reply is garbage.
TEST_F(ImportTest, NothingFailedIsLeftOutOfTheReport) {
  // A separator in a field, a row of more than 4 KB, and a reply that cannot be read.
  const ImportOutcome outcome =
      Import({Row({"朋友", "a|b", "13900000001"}), Row({"朋友", "名#字", "13900000002"}),
              Row({"朋友", std::string(5000, 'x').c_str(), "13900000003"}),
              Row({"朋友", "好", "13900000004"}), Row({"朋友", "坏", "13900000005"})},
             [&](std::size_t done, std::size_t) {
               // Any other count sets the fault back to None, so only the fifth request meets it.
               sim->SetFault(done == 4 ? gwsim::Fault::GarbageBody : gwsim::Fault::None);
               return true;
             });
  EXPECT_EQ(FromGbk(outcome.Report()),
            "第1行、第2行、第3行因内容过长或含有\"|\"、\"#\"，导入失败；"
            "第5行因服务器拒绝或网络故障，导入失败。");
  EXPECT_EQ(outcome.imported, 1u);
  EXPECT_EQ(LocalContacts().size(), 1u);
}

// The simulator stops after the first row: row 2 fails, the run then ends with noConnection, and
// row 3 is never processed, giving 2 of 3 processed and 1 imported.
TEST_F(ImportTest, LostConnectionStopsAndSays) {
  const std::vector<ImportRow> rows = {Row({"朋友", "甲", "13900000001"}),
                                       Row({"朋友", "乙", "13900000002"}),
                                       Row({"朋友", "丙", "13900000003"})};
  std::size_t calls = 0;
  const ImportOutcome outcome = Import(rows, [&](std::size_t done, std::size_t total) {
    EXPECT_EQ(total, 3u);
    // done must grow by exactly one per call, starting at 1.
    EXPECT_EQ(done, ++calls);
    if (done == 1) sim->Stop();
    return true;
  });
  EXPECT_TRUE(outcome.noConnection);
  EXPECT_EQ(outcome.imported, 1u);
  EXPECT_EQ(FromGbk(outcome.Report()),
            "第2行因服务器拒绝或网络故障，导入失败。无法连接服务器，导入已中止（共3行，已处理2行，"
            "导入1个联系人）。");
}

// The callback returns false once done reaches 2, so row 2 is still finished before the run stops:
// row 1 fails as a bad number, row 2 is imported, row 3 is left.
TEST_F(ImportTest, CancelStopsAfterTheCurrentRowAndStillReports) {
  const ImportOutcome outcome =
      Import({Row({"朋友", "甲", "bad"}), Row({"朋友", "乙", "13900000002"}),
              Row({"朋友", "丙", "13900000003"})},
             [](std::size_t done, std::size_t) { return done < 2; });
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_EQ(outcome.processed, 2u);
  EXPECT_EQ(outcome.imported, 1u);
  EXPECT_EQ(FromGbk(outcome.Report()),
            "第1行因\"联系人电话\"不规则或为空，导入失败。导入已取消（共3行，已处理2行，导入1个联系"
            "人）。");
}

// Local copies are written in batches: whatever ends the run (the last row, a cancel inside the
// third batch), every contact the server accepted is in the local store with the server's ids,
// each once, and the groups are made once.
TEST_F(ImportTest, LocalCopiesMatchTheServerWhereverTheRunEnds) {
  // The +7 puts the last rows in a partly filled third batch; the second stopAt, 2 × kLocalBatch +
  // 3, cancels inside that batch.
  const std::size_t rowCount = 2 * ContactImport::kLocalBatch + 7;
  std::vector<ImportRow> rows;
  for (std::size_t i = 0; i < rowCount; ++i)
    rows.push_back(Row({i % 3 ? "朋友" : "同事", "某人", std::to_string(13900000000 + i).c_str()}));
  for (const std::size_t stopAt : {rowCount, 2 * ContactImport::kLocalBatch + 3}) {
    // Server and local store are emptied before each pass so the second run starts from nothing.
    sim->Sql("DELETE FROM contacts; DELETE FROM contact_groups;");
    std::string reply;
    store->DeleteContact(kSubscriber, "", "", "", reply);
    store->DeleteGroup(kSubscriber, "", reply);
    const ImportOutcome outcome =
        Import(rows, [&](std::size_t done, std::size_t) { return done < stopAt; });
    EXPECT_EQ(outcome.imported, stopAt);
    const auto server = sim->Sql(
        "SELECT record_sn, group_id, member_isdn FROM contacts ORDER BY CAST(record_sn AS "
        "INTEGER)");
    ASSERT_EQ(server.size(), stopAt);
    store->QueryContact(kSubscriber, "", "", "", reply);
    auto local = QueryRecords(reply).value();
    ASSERT_EQ(local.size(), stopAt);
    // Local records are sorted by record_sn as a number to line up with the server's CAST
    // ordering.
    std::sort(local.begin(), local.end(), [](const auto& a, const auto& b) {
      return std::stoll(a[0]) < std::stoll(b[0]);
    });
    for (std::size_t i = 0; i < stopAt; ++i) {
      EXPECT_EQ(local[i][0], server[i][0]);
      EXPECT_EQ(local[i][1], server[i][1]);
      EXPECT_EQ(local[i][3], server[i][2]);
    }
    store->QueryGroup(kSubscriber, "", "", reply);
    EXPECT_EQ(QueryRecords(reply).value().size(), 2u);
  }
}

TEST_F(ImportTest, ContactOnServerButNotStoredLocallyIsReported) {
  // Removing the local contacts data makes the local save fail after the server has accepted the
  // row, so nothing counts as imported.
  std::filesystem::remove(folder.path() / "datas" / "Contacts");
  const ImportOutcome outcome = Import({Row({"朋友", "甲", "13900000001"})});
  EXPECT_EQ(outcome.imported, 0u);
  EXPECT_EQ(FromGbk(outcome.Report()), "第1行已添加到服务器，但未能保存到本机，请重新登录以同步。");
}

// The preview marks the rows the import refuses before sending, with the import's own test: a
// natural "name,phone,group" line puts the phone in the name column and is refused.
TEST(ImportPreview, RowsMarkedAsTheImportRefusesThem) {
  ImportRow cut = Row({"朋友", "甲", "13900000001"});
  // Appending kRowCutMarker to a field marks the row as cut while reading, which CheckRow refuses
  // as Unsuitable.
  cut[kCorpFax] = std::string("x") + std::string(kRowCutMarker);
  const struct {
    ImportRow row;
    RowCheck check;
  } cases[] = {
      {Row({"朋友", "张三", "13900000001"}), RowCheck::Ok},
      {Row({"朋友", "张三", " 13900000001 "}), RowCheck::Ok},  // trimmed before the test
      {Row({"张三", "13900000001", "朋友"}), RowCheck::BadNumber},
      {Row({"朋友", "张三", "139-0000-0001"}), RowCheck::BadNumber},
      {Row({}), RowCheck::BadNumber},
      {Row({"朋友", "a|b", "13900000001"}), RowCheck::Unsuitable},
      {Row({"朋友", "名#字", "13900000001"}), RowCheck::Unsuitable},
      {Row({"朋友", std::string(5000, 'x').c_str(), "13900000001"}), RowCheck::Unsuitable},
      {cut, RowCheck::Unsuitable},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckRow(c.row), c.check) << FromGbk(c.row[kContactName]);
  EXPECT_EQ(PhoneToSend(Row({"", "", " 13900000001\t"})), "13900000001");

  const std::vector<ImportRow> good(12, Row({"朋友", "甲", "13900000001"}));
  // The second argument limits the rows shown: 12 rows read, the first 10 shown.
  EXPECT_EQ(FromGbk(PreviewSummary(good, 10)), "共读取12行，下面是前10行。没有发现有问题的行。");
  EXPECT_EQ(FromGbk(PreviewSummary({good[0]}, 10)), "共读取1行。没有发现有问题的行。");
  EXPECT_EQ(FromGbk(PreviewSummary({}, 10)), "文件中没有可导入的行。");
  std::vector<ImportRow> mixed = good;
  mixed[11] = Row({"张三", "13900000001", "朋友"});  // beyond the rows shown: still counted
  mixed[3] = Row({"朋友", "a|b", "13900000001"});
  EXPECT_EQ(FromGbk(PreviewSummary(mixed, 10)),
            "共读取12行，下面是前10行。1行的\"联系人电话\"不规则或为空，1行内容过长或含有\"|\"、"
            "\"#\"，这些行（标红）不会导入。每行依次为：组名，联系人名称，联系人电话，备注，性别，"
            "邮箱地址，家庭住址，家庭电话，公司地址，公司电话，公司传真；请检查各列的顺序。");
}

TEST(ImportCounts, ImportedFailedAndNotProcessed) {
  ImportOutcome all;
  // Failed is processed minus imported; unprocessed rows appear only in the cancelled case, e.g.
  // 30 − 4 = 26 with 4 − 3 = 1 failed.
  all.total = all.processed = all.imported = 3;
  EXPECT_EQ(FromGbk(all.Counts()), "共3行：成功导入3行，失败0行。");
  EXPECT_EQ(all.Report(), "");
  ImportOutcome some;
  some.total = some.processed = 42;
  some.imported = 40;
  EXPECT_EQ(FromGbk(some.Counts()), "共42行：成功导入40行，失败2行。");
  ImportOutcome cancelled;
  cancelled.total = 30;
  cancelled.processed = 4;
  cancelled.imported = 3;
  cancelled.cancelled = true;
  EXPECT_EQ(FromGbk(cancelled.Counts()), "共30行：成功导入3行，失败1行，未处理26行。");
  EXPECT_EQ(FromGbk(ImportOutcome{}.Counts()), "共0行：成功导入0行，失败0行。");
}

// Only the exact strings "男" and "女" map to "1" and "2"; blanks around them or any other text give
// "0".
TEST(ImportSex, ExactComparison) {
  EXPECT_EQ(SexCode(ToGbk("男")), "1");
  EXPECT_EQ(SexCode(ToGbk("女")), "2");
  for (const char* other : {"", " 女", "female", "-", "男 "}) EXPECT_EQ(SexCode(ToGbk(other)), "0");
}

}  // namespace

#endif
