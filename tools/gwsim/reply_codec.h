#pragma once
// The server side of a gateway reply: a header block ending with an empty line, then one body
// line "x:CODE:BASE64" CR LF, the Base64 of a zlib stream of "s|n|t|<head>|<record>|...".
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vedra::gwsim {

// A client reads at most 10240 bytes of body line, CR LF included.
constexpr std::size_t kMaxBodyLine = 10238;

struct Paging {
  long long page = 1, size = 1, total = 0;
};

struct Reply {
  std::string code;
  std::optional<std::string> head;  // field 1 of the reply string; absent: code only
  std::vector<std::string> records;
  // For list replies: the head is "page#size#records in this reply#total", made when encoding.
  std::optional<Paging> paging;
};

Reply CodeOnly(std::string code);

// The reply's inflated text; number and timestamp fill the first fields, which clients ignore.
std::string ReplyText(const Reply& reply, const std::string& number, const std::string& timestamp,
                      std::size_t recordCount);
// "x:CODE:" and the Base64 of the zlib stream of text.
std::string BodyLine(const std::string& code, const std::string& text);

// The body line of the reply. A list reply carries as many of its records as fit in a body line
// a client accepts; the head's third column says how many that is.
std::string EncodeBody(const Reply& reply, const std::string& number, const std::string& timestamp);

// The header block every reply starts with.
const std::string& ReplyHeader();

// The body with its first piece lengthened so that the line has length characters (when it is
// not already longer).
std::string PadBody(const std::string& body, std::size_t length);

}  // namespace vedra::gwsim
