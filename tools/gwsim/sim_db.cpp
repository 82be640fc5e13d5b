/*
 * Wraps an SQLite connection so each statement is prepared, bound with text parameters, stepped to
 * the end and finalized within one call. Query, Value, Count and Change all go through Stmt.
 * Script walks multi-statement text by the tail pointer that prepare returns. Every failure
 * becomes a DbError with SQLite's message.
 */
#include "sim_db.h"

namespace vedra::gwsim {
namespace {
[[noreturn]] void Fail(sqlite3* db, const std::string& what) {
  throw DbError(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

class Stmt {
 public:
  // For whitespace or a comment, prepare succeeds with no statement and leaves stmt_ null. empty()
  // reports that, and finalizing null does nothing.
  Stmt(sqlite3* db, std::string_view sql, const char** tail = nullptr) : db_(db) {
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, tail) != SQLITE_OK)
      Fail(db, "prepare");
  }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  ~Stmt() { sqlite3_finalize(stmt_); }
  bool empty() const { return stmt_ == nullptr; }

  template <typename Params>
  void Bind(const Params& params) {
    int i = 1;
    for (std::string_view p : params) {
      // SQLITE_TRANSIENT makes SQLite copy each value, so the views need not outlive Bind.
      // Parameters are numbered from 1.
      if (sqlite3_bind_text(stmt_, i++, p.data(), static_cast<int>(p.size()), SQLITE_TRANSIENT) !=
          SQLITE_OK)
        Fail(db_, "bind");
    }
  }
  std::vector<Row> Run() {
    std::vector<Row> rows;
    for (;;) {
      int rc = sqlite3_step(stmt_);
      if (rc == SQLITE_DONE) return rows;
      if (rc != SQLITE_ROW) Fail(db_, "step");
      Row row;
      int n = sqlite3_column_count(stmt_);
      for (int c = 0; c < n; ++c) {
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c));
        // NULL comes back as an empty string, the same as ''. The length comes from column_bytes,
        // so embedded zero bytes survive.
        row.emplace_back(text ? std::string(text, sqlite3_column_bytes(stmt_, c)) : std::string());
      }
      rows.push_back(std::move(row));
    }
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};
}  // namespace

Db::Db(const std::string& path) {
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    // SQLite may return a handle even when opening fails; it is closed here because the destructor
    // will not run.
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    throw DbError("cannot open " + path + ": " + message);
  }
  // Waits up to five seconds on a locked database instead of failing at once with SQLITE_BUSY.
  sqlite3_busy_timeout(db_, 5000);
}

Db::~Db() { sqlite3_close(db_); }

void Db::Exec(const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : "error";
    sqlite3_free(error);
    throw DbError(message);
  }
}

std::vector<Row> Db::Query(std::string_view sql, std::initializer_list<std::string_view> params) {
  Stmt stmt(db_, sql);
  stmt.Bind(params);
  return stmt.Run();
}

std::string Db::Value(std::string_view sql, std::initializer_list<std::string_view> params,
                      std::string fallback) {
  auto rows = Query(sql, params);
  if (rows.empty() || rows.front().empty()) return fallback;
  return rows.front().front();
}

std::vector<Row> Db::Query(std::string_view sql, const std::vector<std::string>& params) {
  Stmt stmt(db_, sql);
  stmt.Bind(params);
  return stmt.Run();
}

long long Db::Count(std::string_view sql, std::initializer_list<std::string_view> params) {
  // A query yielding NULL or non-numeric text reaches std::stoll and throws. Only a missing row
  // becomes 0.
  return std::stoll(Value(sql, params, "0"));
}

int Db::Change(std::string_view sql, std::initializer_list<std::string_view> params) {
  Query(sql, params);
  return sqlite3_changes(db_);
}

long long Db::LastInsertId() const { return sqlite3_last_insert_rowid(db_); }

std::vector<Row> Db::Script(const std::string& sql) {
  std::vector<Row> last;
  const char* rest = sql.c_str();
  const char* end = rest + sql.size();
  while (rest < end) {
    const char* tail = nullptr;
    // Each statement is prepared from the remaining text. tail points past it, and a null tail
    // ends the loop.
    Stmt stmt(db_, std::string_view(rest, end - rest), &tail);
    rest = tail ? tail : end;
    if (stmt.empty()) continue;  // whitespace or a comment
    auto rows = stmt.Run();
    // A later statement without rows keeps the rows of an earlier one.
    if (!rows.empty()) last = std::move(rows);
  }
  return last;
}

Transaction::Transaction(Db& db) : db_(db) { db_.Exec("BEGIN IMMEDIATE"); }

// ROLLBACK errors are swallowed so the destructor never throws during unwinding.
Transaction::~Transaction() {
  if (open_) {
    try {
      db_.Exec("ROLLBACK");
    } catch (const DbError&) {
    }
  }
}

void Transaction::Commit() {
  db_.Exec("COMMIT");
  // Cleared only after COMMIT succeeds. A failing COMMIT throws first, and the destructor then
  // rolls back.
  open_ = false;
}

}  // namespace vedra::gwsim
