#include "localdata/local_ops.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "localdata/local_op_codes.h"
#include "platform/codec.h"

namespace vedra::localdata {
namespace {

const TableSchema& Users() { return Schema(TableId::Users); }
const TableSchema& Groups() { return Schema(TableId::Groups); }
const TableSchema& Contacts() { return Schema(TableId::Contacts); }

// A test of a column against one argument.
struct Condition {
  const char* column;
  const char* comparison;
  int argument;
};

std::string Join(const std::vector<std::string>& names, const char* separator) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : separator) + n;
  return out;
}

std::string Where(const std::vector<Condition>& conditions) {
  std::string sql;
  for (const Condition& c : conditions)
    sql += std::string(sql.empty() ? " WHERE " : " AND ") + c.column + " " + c.comparison + " ?" +
           std::to_string(c.argument + 1);
  return sql;
}

std::uint64_t Key(const OpSpec& op, std::uint32_t variant) {
  return (std::uint64_t{op.code} << 32) | variant;
}

template <typename Work>
void InTransaction(TableFile& table, Work work) {
  table.Begin();
  try {
    work();
    table.Commit();
  } catch (...) {
    table.Rollback();
    throw;
  }
}

void BindArguments(Statement& s, const std::vector<Condition>& conditions,
                   const std::vector<std::string>& args) {
  for (const Condition& c : conditions) s.BindBlob(c.argument + 1, args[c.argument]);
}

void Insert(const OpSpec& op, TableFile& table, const std::vector<std::string>& args) {
  const TableSchema& schema = table.schema();
  Statement& s = table.Prepared(Key(op, 0), [&] {
    std::string values;
    for (std::size_t i = 1; i <= op.arguments.size(); ++i)
      values += (i > 1 ? ", ?" : "?") + std::to_string(i);
    return std::string("INSERT INTO ") + schema.table + " (" + Join(op.arguments, ", ") +
           ") VALUES (" + values + ")";
  });
  StatementUse use(s);
  for (std::size_t i = 0; i < args.size(); ++i)
    s.BindBlob(static_cast<int>(i + 1), GbkCut(args[i], schema.Width(op.arguments[i])));
  InTransaction(table, [&] { s.Run(); });
}

// An exact byte-wise equality for each non-empty argument; `mask` gets a bit for each.
std::vector<Condition> Conditions(const OpSpec& op, const std::vector<std::string>& args,
                                  std::uint32_t& mask) {
  std::vector<Condition> conditions;
  for (std::size_t i = 0; i < args.size(); ++i)
    if (!args[i].empty()) {
      conditions.push_back({op.arguments[i].c_str(), "=", static_cast<int>(i)});
      mask |= 1u << i;
    }
  return conditions;
}

// Calls visit(statement) for each record the query finds: filters on every non-empty argument,
// each an exact byte-wise equality; the columns in the reply's order.
template <typename Visit>
void ForEachRecord(const OpSpec& op, TableFile& table, const std::vector<std::string>& args,
                   Visit visit) {
  const TableSchema& schema = table.schema();
  std::uint32_t mask = 0;
  const std::vector<Condition> conditions = Conditions(op, args, mask);
  Statement& s = table.Prepared(Key(op, mask), [&] {
    return "SELECT " + Join(schema.replyOrder, ", ") + " FROM " + schema.table + Where(conditions) +
           " ORDER BY " + schema.order;
  });
  StatementUse use(s);
  BindArguments(s, conditions, args);
  while (s.Step()) visit(s);
}

void Query(const OpSpec& op, TableFile& table, const std::vector<std::string>& args,
           std::string& reply) {
  std::string records;
  std::size_t count = 0;
  ForEachRecord(op, table, args, [&](const Statement& s) {
    const int columns = s.ColumnCount();
    for (int c = 0; c < columns; ++c) {
      if (c) records += '#';
      records += s.Column(c);
    }
    records += '|';
    ++count;
  });
  reply = "00000000|" + std::to_string(count) + "|";
  reply += records;
}

// Takes the first record, in the table's order, whose identifying column equals the first
// argument, and sets the columns whose argument is not empty.
void Update(const OpSpec& op, TableFile& table, const std::vector<std::string>& args) {
  const TableSchema& schema = table.schema();
  const int lookup = static_cast<int>(args.size()) + 1;
  Statement& s = table.Prepared(Key(op, 0), [&] {
    std::string sets;
    for (std::size_t i = 0; i < op.arguments.size(); ++i) {
      const std::string& c = op.arguments[i];
      sets += (i ? ", " : "") + c + " = coalesce(?" + std::to_string(i + 1) + ", " + c + ")";
    }
    return std::string("UPDATE ") + schema.table + " SET " + sets + " WHERE " + kSequenceColumn +
           " = (SELECT " + kSequenceColumn + " FROM " + schema.table + " WHERE " +
           schema.identifying + " = ?" + std::to_string(lookup) + " ORDER BY " + schema.order +
           " LIMIT 1)";
  });
  StatementUse use(s);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& column = op.arguments[i];
    const int index = static_cast<int>(i + 1);
    if (column == "signature" && args[i] == "\x1C")
      s.BindBlob(index, "");  // the one way to empty the signature
    else if (args[i].empty())
      s.BindNull(index);  // keeps the column
    else
      s.BindBlob(index, GbkCut(args[i], schema.Width(column)));
  }
  s.BindBlob(lookup, args[0]);
  InTransaction(table, [&] { s.Run(); });
}

// Which records a delete removes; no conditions at all means none.
std::vector<Condition> DeleteConditions(const OpSpec& op, const std::vector<std::string>& args) {
  auto given = [&](std::size_t i) { return !args[i].empty(); };
  switch (op.code) {
    case localop::kDeleteUser:
      return {{"user_isdn", "=", 0}};
    case localop::kDeleteGroup:  // owner, group
      if (!given(0)) return {};
      if (!given(1)) return {{"owner_isdn", "=", 0}};
      return {{"owner_isdn", "=", 0}, {"group_id", "=", 1}};
    case localop::kDeleteContact: {  // owner, serial, group, member
      const unsigned pattern =
          (given(0) ? 8 : 0) | (given(1) ? 4 : 0) | (given(2) ? 2 : 0) | (given(3) ? 1 : 0);
      switch (pattern) {
        case 0b1000:
          return {{"owner_isdn", "=", 0}};
        case 0b1100:
          return {{"owner_isdn", "=", 0}, {"record_sn", "=", 1}};
        case 0b1010:
          return {{"owner_isdn", "=", 0}, {"group_id", "=", 2}};
        case 0b1111:  // the duplicates of a contact in its group, the contact itself kept
          return {{"owner_isdn", "=", 0},
                  {"group_id", "=", 2},
                  {"member_isdn", "=", 3},
                  {"record_sn", "<>", 1}};
        default:
          return {};
      }
    }
    default:
      return {};
  }
}

void Delete(const OpSpec& op, TableFile& table, const std::vector<std::string>& args) {
  std::vector<Condition> conditions = DeleteConditions(op, args);
  if (conditions.empty()) return;
  std::uint32_t variant = 0;
  for (const Condition& c : conditions) variant |= 1u << c.argument;
  Statement& s = table.Prepared(Key(op, variant), [&] {
    return std::string("DELETE FROM ") + table.schema().table + Where(conditions);
  });
  StatementUse use(s);
  BindArguments(s, conditions, args);
  InTransaction(table, [&] { s.Run(); });
}

std::vector<OpSpec> MakeOps() {
  using K = OpKind;
  using F = Failure;
  constexpr TableId kU = TableId::Users, kG = TableId::Groups, kC = TableId::Contacts;
  const auto& u = Users().insertOrder;
  const auto& g = Groups().insertOrder;
  const auto& c = Contacts().insertOrder;
  return {
      {localop::kInsertUser, "InsertUser", kU, K::Insert, u, F::Exception},
      {localop::kQueryUser,
       "QueryUser",
       kU,
       K::Query,
       {"user_isdn", "user_flag", "Mainform_width", "Msgnew_width"},
       F::Exception},
      {localop::kUpdateUser, "UpdateUser", kU, K::Update, u, F::Exception},
      {localop::kDeleteUser, "DeleteUser", kU, K::Delete, {"user_isdn"}, F::Exception},
      {localop::kInsertGroup, "InsertGroup", kG, K::Insert, g, F::Exception},
      {localop::kQueryGroup,
       "QueryGroup",
       kG,
       K::Query,
       {"owner_isdn", "group_id", "group_name"},
       F::Exception},
      {localop::kUpdateGroup, "UpdateGroup", kG, K::Update, g, F::Exception},
      {localop::kDeleteGroup,
       "DeleteGroup",
       kG,
       K::Delete,
       {"owner_isdn", "group_id"},
       F::Exception},
      {localop::kInsertContact, "InsertContact", kC, K::Insert, c, F::Error},
      {localop::kQueryContact,
       "QueryContact",
       kC,
       K::Query,
       {"owner_isdn", "group_id", "member_isdn", "record_sn"},
       F::Error},
      {localop::kUpdateContact, "UpdateContact", kC, K::Update, c, F::Fault},
      {localop::kDeleteContact,
       "DeleteContact",
       kC,
       K::Delete,
       {"owner_isdn", "record_sn", "group_id", "member_isdn"},
       F::Fault},
  };
}

}  // namespace

const std::vector<OpSpec>& AllOps() {
  static const std::vector<OpSpec> ops = MakeOps();
  return ops;
}

const OpSpec* FindOp(std::uint32_t code) {
  for (const OpSpec& op : AllOps())
    if (op.code == code) return &op;
  return nullptr;
}

const OpSpec* FindOp(std::string_view name) {
  for (const OpSpec& op : AllOps())
    if (name == op.name) return &op;
  return nullptr;
}

const std::string& FailureText(Failure failure) {
  switch (failure) {
    case Failure::Error:
      return Text("操作错误");
    case Failure::Fault:
      return Text("操作出错");
    case Failure::Exception:
      break;
  }
  return Text("操作异常");
}

std::vector<std::vector<std::string>> QueryRows(const OpSpec& op, TableFile& table,
                                                const std::vector<std::string>& args) {
  // Read in two passes rather than through the ordered query. Contacts are stored as they
  // arrive (group by group, over the years), so walking the name index visits the table's rows
  // in no order at all: a page fetch and a B-tree descent for each row. The first pass asks the
  // index for the order alone (it holds the name and the sequence, so no row is touched); the
  // second reads the rows in stored order and puts each where the first said. One read
  // transaction for both, so they see the same rows. 100,000 contacts stored in no order of
  // their names: 230 ms against 315 ms for the ordered query (bench_search, 2026-12-13).
  const TableSchema& schema = table.schema();
  std::uint32_t mask = 0;
  const std::vector<Condition> conditions = Conditions(op, args, mask);
  constexpr std::uint32_t kOrderPass = 1u << 16, kRowPass = 1u << 17;
  Statement& order = table.Prepared(Key(op, mask | kOrderPass), [&] {
    return std::string("SELECT ") + kSequenceColumn + " FROM " + schema.table + Where(conditions) +
           " ORDER BY " + schema.order;
  });
  Statement& rows = table.Prepared(Key(op, mask | kRowPass), [&] {
    return "SELECT " + std::string(kSequenceColumn) + ", " + Join(schema.replyOrder, ", ") +
           " FROM " + schema.table + " NOT INDEXED" + Where(conditions) + " ORDER BY " +
           kSequenceColumn;
  });
  std::vector<std::vector<std::string>> records;
  table.Read([&] {
    // (sequence, place in the list), sorted by sequence: the second pass's order.
    std::vector<std::pair<std::int64_t, std::size_t>> places;
    {
      StatementUse use(order);
      BindArguments(order, conditions, args);
      while (order.Step()) places.emplace_back(order.ColumnInt64(0), places.size());
    }
    std::sort(places.begin(), places.end());
    // Each record's storage taken in the list's order, so that whoever walks the list (the
    // search builds its index from the names) finds it in one run of memory.
    const std::size_t columns = static_cast<std::size_t>(rows.ColumnCount() - 1);
    records.resize(places.size());
    for (std::vector<std::string>& record : records) record.reserve(columns);
    StatementUse use(rows);
    BindArguments(rows, conditions, args);
    std::size_t next = 0;
    while (rows.Step()) {
      // Both passes read one state of the file, so they find the same rows; anything else is
      // an error of the file, not a list to hand out.
      if (next == places.size() || rows.ColumnInt64(0) != places[next].first)
        throw SqliteError(SQLITE_ERROR, "the rows changed between the two passes of a read");
      std::vector<std::string>& record = records[places[next++].second];
      for (std::size_t c = 1; c <= columns; ++c)
        record.emplace_back(rows.Column(static_cast<int>(c)));
    }
    if (next != places.size())
      throw SqliteError(SQLITE_ERROR, "the rows changed between the two passes of a read");
  });
  return records;
}

void RunOp(const OpSpec& op, TableFile& table, const std::vector<std::string>& args,
           std::string& reply) {
  switch (op.kind) {
    case OpKind::Insert:
      Insert(op, table, args);
      break;
    case OpKind::Query:
      Query(op, table, args, reply);
      return;
    case OpKind::Update:
      Update(op, table, args);
      break;
    case OpKind::Delete:
      Delete(op, table, args);
      break;
  }
  reply = "00000000";
}

}  // namespace vedra::localdata
