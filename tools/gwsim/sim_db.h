#pragma once
// A small RAII layer over SQLite for the simulator's own database. Values are byte strings (GBK
// text as on the wire), bound and read as text so that comparisons are byte-wise.
#include <sqlite3.h>

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vedra::gwsim {

class DbError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using Row = std::vector<std::string>;

class Db {
 public:
  // Opens or creates the database; ":memory:" for one that lives as long as the object.
  explicit Db(const std::string& path);
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;
  ~Db();

  void Exec(const std::string& sql);
  // Runs one statement with positional parameters; returns its rows.
  std::vector<Row> Query(std::string_view sql, std::initializer_list<std::string_view> params = {});
  std::vector<Row> Query(std::string_view sql, const std::vector<std::string>& params);
  // The first column of the first row, or fallback when there is no row.
  std::string Value(std::string_view sql, std::initializer_list<std::string_view> params = {},
                    std::string fallback = {});
  long long Count(std::string_view sql, std::initializer_list<std::string_view> params = {});
  // Runs a statement that changes rows; returns how many it changed.
  int Change(std::string_view sql, std::initializer_list<std::string_view> params = {});
  long long LastInsertId() const;

  // Runs SQL text of one or more statements; the rows of the last one that returns rows.
  std::vector<Row> Script(const std::string& sql);

 private:
  sqlite3* db_ = nullptr;
};

// BEGIN IMMEDIATE on creation, COMMIT by Commit(), ROLLBACK when left without it.
class Transaction {
 public:
  explicit Transaction(Db& db);
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();
  void Commit();

 private:
  Db& db_;
  bool open_ = true;
};

}  // namespace vedra::gwsim
