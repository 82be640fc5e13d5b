#pragma once
// One table in its own SQLite file: created with the placeholder record when missing, readable
// by its owner only, written through a write-ahead log so that a killed program leaves every
// committed operation in place and never a half-written file.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include "localdata/sqlite_handle.h"
#include "localdata/table_schema.h"

namespace vedra::localdata {

class TableFile {
 public:
  // Opens `datas`/<file>. Throws LocalStoreError when the file cannot be created or read.
  TableFile(TableId id, const std::filesystem::path& datas);
  TableFile(const TableFile&) = delete;
  TableFile& operator=(const TableFile&) = delete;

  const TableSchema& schema() const { return schema_; }
  const std::filesystem::path& path() const { return path_; }
  // Whether the file is still where it was opened.
  bool Exists() const;

  // A statement prepared once for `key` from make() and kept for the rest of the run.
  template <typename MakeSql>
  Statement& Prepared(std::uint64_t key, MakeSql make) {
    auto it = statements_.find(key);
    if (it == statements_.end())
      it = statements_.emplace(key, Statement(db_->handle(), make())).first;
    return it->second;
  }

  // One operation's transaction; inside a batch, a savepoint of the batch's transaction, so
  // that the operation still takes effect whole or not at all.
  void Begin();
  void Commit();
  // Undoes an open transaction (inside a batch: the operation's savepoint); harmless without one.
  void Rollback() noexcept;

  // The operations between BeginBatch and EndBatch reach the file in one transaction: one
  // commit for all (one log write and sync instead of one each), and a program killed before
  // EndBatch leaves none of them. AbortBatch undoes them all; harmless without a batch.
  void BeginBatch();
  void EndBatch();
  void AbortBatch() noexcept;

  // Runs work(), whose statements only read, on one state of the file: a commit of another
  // program between two of them is not seen. Changes nothing, so the change stamp stays.
  template <typename Work>
  void Read(Work work) {
    if (batch_) {  // the batch's transaction already holds one state
      work();
      return;
    }
    BeginRead();
    try {
      work();
    } catch (...) {
      Rollback();
      throw;
    }
    EndRead();
  }

  // A number that grows whenever the table may have changed since it was last asked: a commit
  // through this file, or one made by another program on the same file.
  std::uint64_t ChangeStamp();

 private:
  void BeginRead();
  void EndRead();
  // Whether the file holds no table yet; throws when it holds others than this one.
  bool IsFresh();
  // Adds the table with its placeholder record.
  void Create();

  const TableSchema& schema_;
  std::filesystem::path path_;
  std::unique_ptr<Database> db_;
  std::unordered_map<std::uint64_t, Statement> statements_;
  std::uint64_t stamp_ = 0;
  bool batch_ = false;
  std::int64_t othersVersion_ = -1;
};

// The placeholder record holds this in every column.
inline constexpr const char* kPlaceholder = "-";

}  // namespace vedra::localdata
