#pragma once
// Misbehaviour of the paged lists (ListGroups and ListContacts), beside the transport faults of
// the fault switch: a total that is not the list's, a gateway that answers every page number
// with the first page, a page refused or left without reply, a page cut short. The request is
// recorded as it came; only what the operation sees or answers is changed.
#include <optional>
#include <string>
#include <vector>

#include "reply_codec.h"

namespace vedra::gwsim {

struct ListFault {
  // The list concerned: "ListGroups", "ListContacts", or empty for both.
  std::string operation;
  // Column 3 of the head record of every reply of the list, in place of the real total (any
  // text: "9223372036854775807", "-5", "many").
  std::optional<std::string> total;
  // Every page number is answered with page 1 (of the size asked for).
  bool repeatFirstPage = false;
  // A page request (one of a size other than 1, so not the count request) for page
  // `refusePage`, or for any later page too when `refuseLaterPages`, is answered with
  // `refuseCode`; an empty code closes the connection without a reply. 0: no page is refused.
  long long refusePage = 0;
  bool refuseLaterPages = false;
  std::string refuseCode = "00000099";
  // The page request for page `shortPage` keeps only its first `shortKeep` records. 0: none.
  long long shortPage = 0;
  std::size_t shortKeep = 0;

  bool Any() const { return total || repeatFirstPage || refusePage > 0 || shortPage > 0; }
};

// Parses the command line's form: items joined by ",", each one of "groups", "contacts" (the
// list concerned; both when neither is given), "total=TEXT", "repeat", "refuse=N[+][:CODE]"
// ("+": page N and every later page), "drop=N[+]" (no reply at all), "short=N:KEEP". Example:
// "total=9223372036854775807,refuse=2+". nullopt for anything else.
std::optional<ListFault> ParseListFault(const std::string& text);

// Before the operation runs: the fields it runs with (the page number, for repeatFirstPage).
void ApplyListFaultToRequest(const ListFault& fault, unsigned command,
                             std::vector<std::string>& fields);

// Before the operation runs: a page size over `maxPageSize` (> 0) of a paged list lowered to it,
// as a gateway that keeps its pages small does before it reads the page.
void CapPageSize(int maxPageSize, unsigned command, std::vector<std::string>& fields);

// After it ran, given the fields the client sent: the reply as spoiled. True when the
// connection is to be closed without a reply.
bool ApplyListFaultToReply(const ListFault& fault, unsigned command,
                           const std::vector<std::string>& askedFields, Reply& reply);

}  // namespace vedra::gwsim
