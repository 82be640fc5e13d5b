/*
 * Applies the paged-list faults to ListGroups and ListContacts. The comma-joined fault text is
 * parsed into a ListFault, which then acts at two points around an operation. Before it runs, the
 * request fields can be changed: page 1 can stand in for every page, and the page size can be
 * capped. After it runs, a page can be refused or dropped, or cut short, and the head can be
 * rewritten with a claimed total. The page number is the first field and the page size the second,
 * as the client sent them.
 */
#include "list_faults.h"

#include <charconv>
#include <string_view>

#include "operations.h"

namespace vedra::gwsim {
namespace {

// True only for the two paged lists, and only when the fault names that list or none. An unknown
// command code is false. CapPageSize passes a default ListFault, with an empty operation, to ask
// only whether the command is a paged list.
bool Concerns(const ListFault& fault, unsigned command) {
  const Operation* op = FindOperation(command);
  if (!op) return false;
  const std::string name = op->name;
  if (name != "ListGroups" && name != "ListContacts") return false;
  return fault.operation.empty() || fault.operation == name;
}

// Only a whole decimal with nothing after the digits and a value above zero passes: "12" gives 12,
// while "12x", "0", "-3", "+3" and "" give nullopt. A value too large for long long also fails
// through ec.
std::optional<long long> Positive(std::string_view text) {
  long long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value <= 0)
    return std::nullopt;
  return value;
}

// The page number of a page request; nullopt for the count request (size 1) or a malformed one.
std::optional<long long> PageAsked(const std::vector<std::string>& fields) {
  // The size is compared as text, so "01" is not taken as the count request.
  if (fields.size() < 2 || fields[1] == "1") return std::nullopt;
  return Positive(fields[0]);
}

// Always yields at least one piece: "" gives one empty piece, and "a,,b" gives "a", "", "b".
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    // When no separator is left, at is npos, so at - start is huge and substr takes the rest of
    // the text.
    pieces.push_back(text.substr(start, at - start));
    if (at == std::string::npos) return pieces;
    start = at + 1;
  }
}

// "N" or "N+" into the page and whether later pages count too.
bool PageFrom(const std::string& text, long long& page, bool& later) {
  // "3+" gives page 3 with later set, and "3" gives page 3 without it. A lone "+" leaves empty
  // text, which Positive refuses. later is written even when parsing fails.
  later = text.ends_with('+');
  const auto value = Positive(later ? std::string_view(text).substr(0, text.size() - 1) : text);
  if (!value) return false;
  page = *value;
  return true;
}

}  // namespace

std::optional<ListFault> ParseListFault(const std::string& text) {
  ListFault fault;
  // Later items overwrite earlier ones, so "groups,contacts" ends up with ListContacts. An empty
  // item, as from a trailing comma, has an empty key and refuses the whole text.
  for (const std::string& item : Split(text, ',')) {
    const std::size_t eq = item.find('=');
    const std::string key = item.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
    if (eq == std::string::npos) {
      if (key == "groups")
        fault.operation = "ListGroups";
      else if (key == "contacts")
        fault.operation = "ListContacts";
      else if (key == "repeat")
        fault.repeatFirstPage = true;
      else
        return std::nullopt;
    } else if (key == "total") {
      fault.total = value;
    } else if (key == "refuse" || key == "drop") {
      // For "refuse=2+:00000050" the page part is "2+" and the code is "00000050". Without a
      // colon, substr takes the whole value and refuseCode keeps its default.
      const std::size_t colon = value.find(':');
      if (!PageFrom(value.substr(0, colon), fault.refusePage, fault.refuseLaterPages))
        return std::nullopt;
      if (key == "drop") {
        // drop takes no code. Clearing the code is what makes ApplyListFaultToReply close the
        // connection instead of answering.
        if (colon != std::string::npos) return std::nullopt;
        fault.refuseCode.clear();
      } else if (colon != std::string::npos) {
        fault.refuseCode = value.substr(colon + 1);
        // An empty code would turn the refusal into a drop, so "refuse=2:" is refused.
        if (fault.refuseCode.empty()) return std::nullopt;
      }
    } else if (key == "short") {
      const auto parts = Split(value, ':');
      const auto page = parts.size() == 2 ? Positive(parts[0]) : std::nullopt;
      const auto keep =
          parts.size() == 2 ? (parts[1] == "0" ? 0LL : Positive(parts[1])) : std::nullopt;
      if (!page || !keep) return std::nullopt;
      fault.shortPage = *page;
      fault.shortKeep = static_cast<std::size_t>(*keep);
    } else {
      return std::nullopt;
    }
  }
  return fault;
}

void ApplyListFaultToRequest(const ListFault& fault, unsigned command,
                             std::vector<std::string>& fields) {
  // Only the page number is rewritten and the size stays: page 5 of size 20 runs as page 1 of size
  // 20.
  if (fault.repeatFirstPage && Concerns(fault, command) && !fields.empty()) fields[0] = "1";
}

void CapPageSize(int maxPageSize, unsigned command, std::vector<std::string>& fields) {
  // A cap of zero or below disables capping. For example, with a cap of 20 a size of "50" becomes
  // "20", while the count request's "1" and any malformed size are left alone.
  if (maxPageSize <= 0 || fields.size() < 2 || !Concerns(ListFault{}, command)) return;
  const auto size = Positive(fields[1]);
  if (size && *size > maxPageSize) fields[1] = std::to_string(maxPageSize);
}

bool ApplyListFaultToReply(const ListFault& fault, unsigned command,
                           const std::vector<std::string>& askedFields, Reply& reply) {
  if (!fault.Any() || !Concerns(fault, command)) return false;
  const std::optional<long long> page = PageAsked(askedFields);
  // A refusal wins over short and total. With refuse=2+, pages 2, 3 and later are refused, page 1
  // passes, and the count request, which has no page, is never refused.
  if (page && fault.refusePage > 0 &&
      (*page == fault.refusePage || (fault.refuseLaterPages && *page > fault.refusePage))) {
    // The reply is left untouched, and true tells the caller to close the connection without any
    // reply.
    if (fault.refuseCode.empty()) return true;
    reply = CodeOnly(fault.refuseCode);
    return false;
  }
  // shortPage 0 never matches, since PageAsked yields only positive pages.
  if (page && *page == fault.shortPage && reply.records.size() > fault.shortKeep)
    reply.records.resize(fault.shortKeep);
  // A reply the operation answered without paging keeps its head.
  if (fault.total && reply.paging) {
    // The head as the encoder makes it, with the claimed total in its fourth column. The reply
    // is no longer cut to the body line's limit: the pages of 20 of the seeds fit.
    const Paging& p = *reply.paging;
    // Page 2 of size 20 with 20 records and total "many" gives "2#20#20#many".
    reply.head = std::to_string(p.page) + "#" + std::to_string(p.size) + "#" +
                 std::to_string(reply.records.size()) + "#" + *fault.total;
    // Paging is dropped so that the head built here is what the reply carries.
    reply.paging.reset();
  }
  return false;
}

}  // namespace vedra::gwsim
