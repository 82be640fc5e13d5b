#pragma once
// A thin RAII layer over the SQLite C interface for the table files. Every failure becomes a
// SqliteError carrying SQLite's message; the store turns it into its reply texts.
#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vedra::localdata {

class SqliteError : public std::runtime_error {
 public:
  SqliteError(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, std::string_view sql);
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Values are GBK bytes and go in and out as blobs, so that comparing and ordering is byte-wise.
  void BindBlob(int index, std::string_view value);
  void BindNull(int index);
  // True while a row is available; throws on an error.
  bool Step();
  // Runs a statement that returns no rows.
  void Run();
  std::string_view Column(int index) const;
  std::int64_t ColumnInt64(int index) const;
  int ColumnCount() const;
  // Ready for the next use, bindings cleared; also ends the read a query holds open.
  void Reset();

 private:
  sqlite3_stmt* stmt_ = nullptr;
  sqlite3* db_ = nullptr;
};

// Resets a statement when leaving the scope, whatever happened.
class StatementUse {
 public:
  explicit StatementUse(Statement& s) : s_(s) {}
  ~StatementUse() { s_.Reset(); }
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;

 private:
  Statement& s_;
};

class Database {
 public:
  // Opens an existing file for reading and writing; never creates one.
  explicit Database(const std::string& path);
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database();

  void Exec(const std::string& sql);
  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

[[noreturn]] void ThrowSqlite(sqlite3* db, int code);

}  // namespace vedra::localdata
