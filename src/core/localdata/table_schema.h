#pragma once
// The three local tables: their files, columns, widths in bytes (GBK) and the column orders in
// which operations take values and replies list them.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vedra::localdata {

struct Column {
  const char* name;
  std::size_t width;  // bytes; a longer value is cut to it
};

struct TableSchema {
  const char* table;            // the data set's name, also the table's name inside its file
  const char* file;             // under "datas/"
  std::vector<Column> columns;  // the order in which the table defines them
  std::vector<std::string> insertOrder;  // how inserts and updates take their values
  std::vector<std::string> replyOrder;   // how a query reply lists a record
  std::string identifying;               // the column updates look a record up by
  std::string order;                     // the order in which records are walked and listed
  std::vector<std::string> indexes;      // CREATE INDEX statements

  std::size_t Width(std::string_view column) const;
  std::string CreateTableSql() const;
};

enum class TableId { Users, Groups, Contacts };
inline constexpr TableId kAllTables[] = {TableId::Users, TableId::Groups, TableId::Contacts};

const TableSchema& Schema(TableId id);

// The hidden key that keeps records in the order they were inserted.
inline constexpr const char* kSequenceColumn = "seq";
// Marks a file as a table file of this program, in SQLite's header.
inline constexpr int kApplicationId = 0x56454452;  // "VEDR"
inline constexpr int kFormatVersion = 1;

}  // namespace vedra::localdata
