/*
 * Wraps the SQLite connection and its prepared statements so that every failing call throws
 * SqliteError with SQLite's message. A Statement owns its handle and finalizes it when destroyed
 * or replaced. Bound blobs are not copied, so they must outlive the steps that read them, and a
 * Column view lasts only until the next Step or Reset.
 */
#include "localdata/sqlite_handle.h"

#include <utility>

namespace vedra::localdata {

void ThrowSqlite(sqlite3* db, int code) {
  // Without a connection, only the code's generic text is available.
  std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  throw SqliteError(code, message);
}

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
  int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
                              SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
  if (rc != SQLITE_OK) ThrowSqlite(db, rc);
}

Statement::Statement(Statement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)), db_(other.db_) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    stmt_ = std::exchange(other.stmt_, nullptr);
    db_ = other.db_;
  }
  return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

void Statement::BindBlob(int index, std::string_view value) {
  // A null pointer would bind SQL NULL; an empty value is an empty blob.
  static const char kEmpty = 0;
  int rc = sqlite3_bind_blob(stmt_, index, value.empty() ? &kEmpty : value.data(),
                             static_cast<int>(value.size()), SQLITE_STATIC);
  if (rc != SQLITE_OK) ThrowSqlite(db_, rc);
}

void Statement::BindNull(int index) {
  int rc = sqlite3_bind_null(stmt_, index);
  if (rc != SQLITE_OK) ThrowSqlite(db_, rc);
}

bool Statement::Step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // ThrowSqlite never returns, so no value is needed after it.
  ThrowSqlite(db_, rc);
}

void Statement::Run() {
  while (Step()) {
  }
}

std::string_view Statement::Column(int index) const {
  const void* data = sqlite3_column_blob(stmt_, index);
  int size = sqlite3_column_bytes(stmt_, index);
  // An SQL NULL or zero-length value gives a null pointer, and so an empty view.
  return data ? std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(size))
              : std::string_view();
}

std::int64_t Statement::ColumnInt64(int index) const { return sqlite3_column_int64(stmt_, index); }

int Statement::ColumnCount() const { return sqlite3_column_count(stmt_); }

void Statement::Reset() {
  if (!stmt_) return;
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

Database::Database(const std::string& path) {
  int rc =
      sqlite3_open_v2(path.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    // SQLite may hand back a handle even when opening fails; it is closed here so nothing leaks.
    sqlite3_close(db_);
    db_ = nullptr;
    throw SqliteError(rc, message);
  }
}

// close_v2 defers the close until any statements still open are finalized.
Database::~Database() { sqlite3_close_v2(db_); }

void Database::Exec(const std::string& sql) {
  char* error = nullptr;
  int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    std::string message = error ? error : sqlite3_errstr(rc);
    sqlite3_free(error);
    throw SqliteError(rc, message);
  }
}

}  // namespace vedra::localdata
