#include "localdata/table_file.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <set>
#include <utility>

#include "localdata/local_store_error.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#else
#include <fstream>
#endif

namespace vedra::localdata {
namespace fs = std::filesystem;
namespace {

enum Key : std::uint64_t {
  kBegin = 1,
  kCommit,
  kRollback,
  kDataVersion,
  kBeginRead,
  kEndRead,
  kSavepoint,
  kRelease,
  kRollbackTo
};

// The files hold the subscriber's password: nobody but the owner may read them, not even for a
// moment while a new file is still empty (an early reader could keep its descriptor open).
void CreateOwnerOnly(const fs::path& path) {
#ifndef _WIN32
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0)
    ::close(fd);
  else if (errno != EEXIST)  // another instance may have just created it
    throw LocalStoreError("cannot create " + path.string() + ": " + std::strerror(errno));
#else
  std::ofstream file(path, std::ios::binary);
  if (!file) throw LocalStoreError("cannot create " + path.string());
#endif
}

// Files from before, or copied in by hand, lose any access by group and others.
void RestrictToOwner(const fs::path& path) {
  std::error_code ec;
  fs::file_status st = fs::status(path, ec);
  if (ec || !fs::exists(st)) return;
  const fs::perms others = fs::perms::group_all | fs::perms::others_all;
  if ((st.permissions() & others) != fs::perms::none)
    fs::permissions(path, others, fs::perm_options::remove, ec);
}

fs::path WithSuffix(const fs::path& path, const char* suffix) {
  return fs::path(path.string() + suffix);
}

constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

std::string PlaceholderSql(const TableSchema& s) {
  std::string names, values;
  for (const Column& c : s.columns) {
    names += (names.empty() ? "" : ", ") + std::string(c.name);
    values += values.empty() ? "CAST('-' AS BLOB)" : ", CAST('-' AS BLOB)";
  }
  return std::string("INSERT INTO ") + s.table + " (" + names + ") VALUES (" + values + ")";
}

}  // namespace

TableFile::TableFile(TableId id, const fs::path& datas)
    : schema_(Schema(id)), path_(datas / schema_.file) {
  std::error_code ec;
  // SQLite discards a log it finds beside an empty file, so a log left by a killed run never
  // brings pages of a removed file back into the new one.
  if (!fs::exists(path_, ec)) CreateOwnerOnly(path_);
  RestrictToOwner(path_);
  for (const char* suffix : kCompanions) RestrictToOwner(WithSuffix(path_, suffix));
  try {
    db_ = std::make_unique<Database>(path_.string());
    sqlite3_busy_timeout(db_->handle(), 2000);
    const bool fresh = IsFresh();
    // Each commit appends to the log without waiting for the disk: a killed program loses
    // nothing it committed, and a power cut can lose the last commits but never the file.
    db_->Exec("PRAGMA journal_mode=WAL");
    db_->Exec("PRAGMA synchronous=NORMAL");
    if (fresh) Create();
    for (const std::string& index : schema_.indexes) db_->Exec(index);
  } catch (const SqliteError& e) {
    throw LocalStoreError(path_.string() + ": " + e.what());
  }
}

bool TableFile::IsFresh() {
  std::set<std::string> tables;
  {
    Statement list(db_->handle(), "SELECT name FROM sqlite_master WHERE type = 'table'");
    while (list.Step()) tables.emplace(list.Column(0));
  }
  // A new file, or one whose creation a killed run never committed.
  if (tables.empty()) return true;
  // Anything else is left exactly as it is.
  if (!tables.count(schema_.table))
    throw LocalStoreError(path_.string() + ": not a table file of this program");
  std::vector<std::string> found, expected{kSequenceColumn};
  for (const Column& c : schema_.columns) expected.emplace_back(c.name);
  Statement info(db_->handle(), std::string("PRAGMA table_info(") + schema_.table + ")");
  while (info.Step()) found.emplace_back(info.Column(1));
  if (found != expected)
    throw LocalStoreError(path_.string() + ": the table's columns are not the expected ones");
  return false;
}

void TableFile::Create() {
  db_->Exec("BEGIN IMMEDIATE");
  try {
    if (!IsFresh()) {  // another instance was quicker
      db_->Exec("COMMIT");
      return;
    }
    db_->Exec(schema_.CreateTableSql());
    db_->Exec(PlaceholderSql(schema_));
    db_->Exec("PRAGMA application_id = " + std::to_string(kApplicationId));
    db_->Exec("PRAGMA user_version = " + std::to_string(kFormatVersion));
    db_->Exec("COMMIT");
  } catch (...) {
    Rollback();
    throw;
  }
}

bool TableFile::Exists() const {
  std::error_code ec;
  return fs::exists(path_, ec);
}

void TableFile::Begin() {
  Statement& s = batch_ ? Prepared(kSavepoint, [] { return "SAVEPOINT operation"; })
                        : Prepared(kBegin, [] { return "BEGIN IMMEDIATE"; });
  StatementUse use(s);
  s.Run();
}

void TableFile::Commit() {
  Statement& s = batch_ ? Prepared(kRelease, [] { return "RELEASE operation"; })
                        : Prepared(kCommit, [] { return "COMMIT"; });
  StatementUse use(s);
  s.Run();
  ++stamp_;
}

void TableFile::BeginBatch() {
  if (batch_) throw SqliteError(SQLITE_MISUSE, "a batch inside a batch");
  Statement& s = Prepared(kBegin, [] { return "BEGIN IMMEDIATE"; });
  StatementUse use(s);
  s.Run();
  batch_ = true;
}

void TableFile::EndBatch() {
  Statement& s = Prepared(kCommit, [] { return "COMMIT"; });
  StatementUse use(s);
  s.Run();
  batch_ = false;  // each operation's release has moved the stamp already
}

void TableFile::AbortBatch() noexcept {
  if (!batch_) return;
  batch_ = false;
  Rollback();
  ++stamp_;  // the operations' releases told of changes that are now undone
}

void TableFile::BeginRead() {
  // Deferred: the first read takes the snapshot, and no write lock is asked for.
  Statement& s = Prepared(kBeginRead, [] { return "BEGIN DEFERRED"; });
  StatementUse use(s);
  s.Run();
}

void TableFile::EndRead() {
  Statement& s = Prepared(kEndRead, [] { return "COMMIT"; });
  StatementUse use(s);
  s.Run();
}

std::uint64_t TableFile::ChangeStamp() {
  // SQLite's data version moves with every commit of another connection, never with our own.
  Statement& s = Prepared(kDataVersion, [] { return "PRAGMA data_version"; });
  StatementUse use(s);
  std::int64_t version = -1;
  if (s.Step()) {
    const std::string_view text = s.Column(0);
    std::from_chars(text.data(), text.data() + text.size(), version);
  }
  if (version != othersVersion_ || version < 0) {
    othersVersion_ = version;
    ++stamp_;
  }
  return stamp_;
}

void TableFile::Rollback() noexcept {
  if (sqlite3_get_autocommit(db_->handle())) return;
  try {
    if (batch_) {
      // The operation's savepoint only; the batch goes on. ROLLBACK TO keeps the savepoint.
      for (auto [key, sql] : {std::pair{kRollbackTo, "ROLLBACK TO operation"},
                              std::pair{kRelease, "RELEASE operation"}}) {
        Statement& s = Prepared(key, [sql] { return sql; });
        StatementUse use(s);
        s.Run();
      }
      return;
    }
    Statement& s = Prepared(kRollback, [] { return "ROLLBACK"; });
    StatementUse use(s);
    s.Run();
  } catch (...) {
    // A failed rollback leaves SQLite to undo the transaction from its log on the next open.
  }
}

}  // namespace vedra::localdata
