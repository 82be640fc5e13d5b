// The local store against SQLite used directly: 10,000 contacts in 100 groups of one subscriber
// beside 10,000 of another. Each query is compared with the same query run on the same file by
// a prepared statement; the inserts with the same inserts, one transaction each, on a file with
// the same settings.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "bench_ratio.h"
#include "localdata/local_store.h"
#include "platform/codec.h"

namespace fs = std::filesystem;
using vedra::TFrameLocalDataSmsGw;

namespace {

constexpr const char* kOwner = "13800000001";
constexpr const char* kOther = "13800000002";
constexpr int kContacts = 10000, kGroups = 100;
// The two owners get equal loads, so every query must filter by owner: Populated inserts 2 *
// kContacts contacts, alternating between the owners, which gives each owner 10,000 contacts
// spread 100 to a group over kGroups groups.
constexpr const char* kContactColumns =
    "record_sn, group_id, owner_isdn, member_isdn, member_name, remark, record_time, sex, email, "
    "home_addr, home_phone, corp_addr, corp_phone, corp_fax";

// Each limit is keyed by a name registered in kBenchmarks below, and the entry with the same name
// plus "/baseline" is its direct SQLite counterpart.
[[maybe_unused]] const bool kLimits[] = {
    vedra::bench::SetRatioLimit("QueryContact of a group", 2.0),
    vedra::bench::SetRatioLimit("QueryGroup of the subscriber", 2.0),
    vedra::bench::SetRatioLimit("QueryContact of the subscriber", 2.0),
    vedra::bench::SetRatioLimit("InsertContact x10000", 1.5),
};

// The program folder, with the paths of the table files the direct baseline opens.
class Folder : public vedra::bench::BenchFolder {
 public:
  // This is the table file the store writes. The baseline opens it without the create flag, so it
  // must already exist.
  std::string contacts() const { return (path() / "datas" / "Contacts").string(); }
  std::string groups() const { return (path() / "datas" / "Groups").string(); }
};

// A contact as the synchroniser inserts it: 14 GBK columns.
std::vector<std::string> Contact(int serial, int group, const char* owner, std::mt19937& random) {
  // Each name takes three independent draws from ten characters, so names repeat, and ORDER BY
  // member_name relies on seq to order the ties.
  static const char* const kSurnames[] = {"张", "王", "李", "赵", "陈",
                                          "刘", "杨", "黄", "周", "吴"};
  static const char* const kGiven[] = {"伟", "芳", "娜", "敏", "静", "强", "磊", "洋", "艳", "勇"};
  const std::string sn = std::to_string(serial);
  // The name is assembled in UTF-8 and converted to GBK, the encoding in which the store keeps its
  // text columns.
  std::string name = vedra::ToGbk(std::string(kSurnames[random() % 10]) + kGiven[random() % 10] +
                                  kGiven[random() % 10]);
  // The group id is "g", the owner's last digit, "-" and the group mod kGroups. For example,
  // kOwner with group 142 gives "g1-42", the group the queries ask for. The member number is "139"
  // followed by eight digits.
  return {sn,
          "g" + std::string(owner).substr(10) + "-" + std::to_string(group % kGroups),
          owner,
          "139" + std::to_string(10000000 + random() % 89999999),
          name,
          vedra::ToGbk("同事"),
          "2024-05-01 10:00:00",
          "1",
          "someone@example.com",
          vedra::ToGbk("北京市海淀区"),
          "010-12345678",
          vedra::ToGbk("中关村大街1号"),
          "010-87654321",
          "010-87654322"};
}

void Insert(TFrameLocalDataSmsGw& store, const std::vector<std::string>& c) {
  std::string reply;
  store.InsertContact(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11],
                      c[12], c[13], reply);
  // Any reply other than "00000000" throws, so a failed insert stops the run instead of being
  // timed as if it had worked.
  if (reply != "00000000") throw std::runtime_error("insert failed");
}

// This class owns a connection and every statement prepared on it. The statements are finalised in
// the destructor before the connection closes.
class Sqlite {
 public:
  explicit Sqlite(const std::string& path) {
    // Without SQLITE_OPEN_CREATE a missing file fails here, so the store must have built the file
    // before this runs.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
      throw std::runtime_error("cannot open " + path);
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=NORMAL");
  }
  ~Sqlite() {
    for (sqlite3_stmt* s : statements_) sqlite3_finalize(s);
    sqlite3_close(db_);
  }
  void Exec(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
  sqlite3_stmt* Prepare(const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    // SQLITE_PREPARE_PERSISTENT tells SQLite that the statement will be stepped many times.
    if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) !=
        SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(db_));
    statements_.push_back(s);
    return s;
  }

 private:
  sqlite3* db_ = nullptr;
  std::vector<sqlite3_stmt*> statements_;
};

// The same query with a prepared statement, its rows read into one text as a caller would.
std::size_t RunDirect(sqlite3_stmt* s, std::initializer_list<std::string> values) {
  // Values bind in order from ?1. SQLITE_STATIC makes SQLite use the caller's bytes as they are,
  // which holds here because the initializer list outlives every step.
  int i = 0;
  for (const std::string& v : values)
    sqlite3_bind_blob(s, ++i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
  std::string rows;
  const int columns = sqlite3_column_count(s);
  // Columns are joined with '#' and each row ends with '|'. Only the length is returned, but it
  // depends on every byte that was read.
  while (sqlite3_step(s) == SQLITE_ROW) {
    for (int c = 0; c < columns; ++c) {
      if (c) rows += '#';
      rows.append(static_cast<const char*>(sqlite3_column_blob(s, c)),
                  static_cast<std::size_t>(sqlite3_column_bytes(s, c)));
    }
    rows += '|';
  }
  // The reset lets the next iteration step from the first row again. The bindings are replaced on
  // each call anyway.
  sqlite3_reset(s);
  return rows.size();
}

// Two subscribers with 100 groups and 10,000 contacts each, built once.
struct Populated {
  Folder folder;
  std::unique_ptr<TFrameLocalDataSmsGw> store;
  std::unique_ptr<Sqlite> direct;

  // The store is created first so that it builds the tables. Groups for both owners come next,
  // then contacts, and the direct connection opens last, on a file that is already filled.
  Populated() {
    store = std::make_unique<TFrameLocalDataSmsGw>(folder.home());
    std::mt19937 random(42);
    std::string reply;
    for (const char* owner : {kOwner, kOther})
      for (int g = 0; g < kGroups; ++g)
        store->InsertGroup("g" + std::string(owner).substr(10) + "-" + std::to_string(g), owner,
                           "group " + std::to_string(g), "2024-05-01", "100", reply);
    // An even i goes to kOwner and an odd i to kOther, with group i / 2. For example, i = 85 gives
    // kOther and group 42, which is "g2-42".
    for (int i = 0; i < 2 * kContacts; ++i)
      Insert(*store, Contact(i + 1, i / 2, i % 2 ? kOther : kOwner, random));
    direct = std::make_unique<Sqlite>(folder.contacts());
  }
  // A function-local static builds the data once, on the first Get call, which runs before any
  // timed loop. The benchmarks that follow share it.
  static Populated& Get() {
    static Populated p;
    return p;
  }
};

void QueryContactOfAGroup(benchmark::State& state) {
  auto& p = Populated::Get();
  std::string reply;
  for (auto _ : state) {
    // This uses the same owner and group as QueryContactOfAGroupDirect, so both return the same
    // 100 rows.
    p.store->QueryContact(kOwner, "g1-42", "", "", reply);
    benchmark::DoNotOptimize(reply.data());
  }
}

void QueryContactOfAGroupDirect(benchmark::State& state) {
  auto& p = Populated::Get();
  // Prepare adds the statement to direct, so each call of this function keeps one more statement
  // until the program exits.
  sqlite3_stmt* s = p.direct->Prepare(std::string("SELECT ") + kContactColumns +
                                      " FROM Contacts_DS WHERE owner_isdn = ?1 AND group_id = ?2 "
                                      "ORDER BY member_name, seq");
  for (auto _ : state) benchmark::DoNotOptimize(RunDirect(s, {kOwner, "g1-42"}));
}

void QueryContactOfTheSubscriber(benchmark::State& state) {
  auto& p = Populated::Get();
  std::string reply;
  for (auto _ : state) {
    p.store->QueryContact(kOwner, "", "", "", reply);
    benchmark::DoNotOptimize(reply.data());
  }
}

void QueryContactOfTheSubscriberDirect(benchmark::State& state) {
  auto& p = Populated::Get();
  sqlite3_stmt* s = p.direct->Prepare(std::string("SELECT ") + kContactColumns +
                                      " FROM Contacts_DS WHERE owner_isdn = ?1 "
                                      "ORDER BY member_name, seq");
  for (auto _ : state) benchmark::DoNotOptimize(RunDirect(s, {kOwner}));
}

void QueryGroupOfTheSubscriber(benchmark::State& state) {
  auto& p = Populated::Get();
  std::string reply;
  for (auto _ : state) {
    p.store->QueryGroup(kOwner, "", "", reply);
    benchmark::DoNotOptimize(reply.data());
  }
}

void QueryGroupOfTheSubscriberDirect(benchmark::State& state) {
  auto& p = Populated::Get();
  // This opens a separate connection to the groups file, and it and its statement are closed when
  // the function returns.
  Sqlite groups(p.folder.groups());
  sqlite3_stmt* s = groups.Prepare(
      "SELECT group_id, owner_isdn, group_name, record_time, mem_num FROM Groups_DS "
      "WHERE owner_isdn = ?1 ORDER BY seq");
  for (auto _ : state) benchmark::DoNotOptimize(RunDirect(s, {kOwner}));
}

std::vector<std::vector<std::string>> NewContacts() {
  // Seed 7 makes every iteration, and both insert benchmarks, write identical contacts.
  std::mt19937 random(7);
  std::vector<std::vector<std::string>> contacts;
  // Contact i lands in group i mod 100 of kOwner, for example i = 342 goes into "g1-42".
  for (int i = 0; i < kContacts; ++i) contacts.push_back(Contact(i + 1, i, kOwner, random));
  return contacts;
}

// A first synchronisation: 10,000 contacts into a new store, one operation each.
void InsertContacts(benchmark::State& state) {
  const auto contacts = NewContacts();
  for (auto _ : state) {
    // Creating the folder and the store stays outside the measured time, and only the inserts are
    // timed.
    state.PauseTiming();
    {
      Folder folder;
      TFrameLocalDataSmsGw store(folder.home());
      state.ResumeTiming();
      for (const auto& c : contacts) Insert(store, c);
      // Timing is paused before the block ends, so closing the store and removing the folder are
      // not counted.
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}

void InsertContactsDirect(benchmark::State& state) {
  const auto contacts = NewContacts();
  std::string values;
  // This builds "?1, ?2, …, ?14" for the fourteen columns.
  for (int i = 1; i <= 14; ++i) values += (i > 1 ? ", ?" : "?") + std::to_string(i);
  for (auto _ : state) {
    state.PauseTiming();
    {
      Folder folder;
      // The temporary is built and destroyed within this one statement, so the store's connection
      // is closed before db opens the file.
      TFrameLocalDataSmsGw{folder.home()};  // the same file, tables and indexes, then closed
      Sqlite db(folder.contacts());
      // Each contact gets its own BEGIN IMMEDIATE … COMMIT, one transaction per row. The results
      // of the begin and commit statements are not checked.
      sqlite3_stmt* begin = db.Prepare("BEGIN IMMEDIATE");
      sqlite3_stmt* insert = db.Prepare(std::string("INSERT INTO Contacts_DS (") + kContactColumns +
                                        ") VALUES (" + values + ")");
      sqlite3_stmt* commit = db.Prepare("COMMIT");
      state.ResumeTiming();
      for (const auto& c : contacts) {
        sqlite3_step(begin);
        sqlite3_reset(begin);
        for (int i = 0; i < 14; ++i)
          sqlite3_bind_blob(insert, i + 1, c[i].data(), static_cast<int>(c[i].size()),
                            SQLITE_STATIC);
        // Only the insert's result is checked. Anything but SQLITE_DONE throws.
        if (sqlite3_step(insert) != SQLITE_DONE) throw std::runtime_error("insert failed");
        sqlite3_reset(insert);
        sqlite3_step(commit);
        sqlite3_reset(commit);
      }
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}

// The insert benchmarks run a single iteration on wall-clock time because each iteration rebuilds
// the whole store. The query benchmarks let the library choose the iteration count.
[[maybe_unused]] const benchmark::internal::Benchmark* const kBenchmarks[] = {
    benchmark::RegisterBenchmark("QueryContact of a group", QueryContactOfAGroup)
        ->Unit(benchmark::kMicrosecond),
    benchmark::RegisterBenchmark("QueryContact of a group/baseline", QueryContactOfAGroupDirect)
        ->Unit(benchmark::kMicrosecond),
    benchmark::RegisterBenchmark("QueryGroup of the subscriber", QueryGroupOfTheSubscriber)
        ->Unit(benchmark::kMicrosecond),
    benchmark::RegisterBenchmark("QueryGroup of the subscriber/baseline",
                                 QueryGroupOfTheSubscriberDirect)
        ->Unit(benchmark::kMicrosecond),
    benchmark::RegisterBenchmark("QueryContact of the subscriber", QueryContactOfTheSubscriber)
        ->Unit(benchmark::kMillisecond),
    benchmark::RegisterBenchmark("QueryContact of the subscriber/baseline",
                                 QueryContactOfTheSubscriberDirect)
        ->Unit(benchmark::kMillisecond),
    benchmark::RegisterBenchmark("InsertContact x10000", InsertContacts)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseRealTime(),
    benchmark::RegisterBenchmark("InsertContact x10000/baseline", InsertContactsDirect)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseRealTime(),
};

}  // namespace
