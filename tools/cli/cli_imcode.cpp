// "vedra-cli imcode": the pinyin search key of a text.
#include <charconv>
#include <cstdio>

#include "cli.h"
#include "contacts/imcode.h"
#include "platform/codec.h"

namespace vedra::cli {
namespace {
// Accepts only a whole decimal int: "12" gives 12, while "12x", an empty string or an out-of-range
// value return false.
bool ParseInt(const std::string& s, int& value) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

// TEXT is converted to GBK for GetIMCode and the key back to UTF-8 on output; FLAGS and LENGTH are
// passed on as parsed, without a range check.
int ShowIMCode(Context&, const std::vector<std::string>& args) {
  int flags = 0;
  int length = 0;
  if (args.size() != 3 || !ParseInt(args[1], flags) || !ParseInt(args[2], length)) {
    std::fprintf(stderr, "usage: vedra-cli imcode TEXT FLAGS LENGTH\n");
    return 2;
  }
  PrintGbk(GetIMCode(ToGbk(args[0]), flags, length));
  return 0;
}
}  // namespace
VEDRA_CLI_COMMAND("imcode",
                  "imcode TEXT FLAGS LENGTH  pinyin initials of TEXT (flags: 1 whole syllables, "
                  "2 mark characters without reading, 4 keep all characters)",
                  ShowIMCode);
}  // namespace vedra::cli
