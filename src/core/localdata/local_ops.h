#pragma once
// The twelve local operations: their codes, argument lists and the work each does on its table.
// The frame around them (file check, argument count, reply texts) is the store's.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "localdata/table_file.h"

namespace vedra::localdata {

enum class OpKind { Insert, Query, Update, Delete };
enum class Failure { Exception, Error, Fault };  // "操作异常", "操作错误", "操作出错"

struct OpSpec {
  std::uint32_t code;
  const char* name;
  TableId table;
  OpKind kind;
  std::vector<std::string> arguments;  // column names, in the order the operation takes them
  Failure failure;
};

// The operation with this code or name, or null.
const OpSpec* FindOp(std::uint32_t code);
const OpSpec* FindOp(std::string_view name);
const std::vector<OpSpec>& AllOps();

// The failure text, GBK.
const std::string& FailureText(Failure failure);

// Does the operation's work on its table with `args` (already counted) and writes the success
// reply. Throws SqliteError; a write is then undone as a whole.
void RunOp(const OpSpec& op, TableFile& table, const std::vector<std::string>& args,
           std::string& reply);

// The records a query operation finds, each split into its columns in the reply's order: what
// its reply lists, without the text in between. Throws SqliteError.
std::vector<std::vector<std::string>> QueryRows(const OpSpec& op, TableFile& table,
                                                const std::vector<std::string>& args);

}  // namespace vedra::localdata
