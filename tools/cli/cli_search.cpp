// "vedra-cli search": the contacts that the search box lists for a text, from the local store of
// the program folder, for the subscriber given with --isdn.
#include <cstdio>
#include <exception>

#include "cli.h"
#include "contacts/contact_search.h"
#include "localdata/local_store.h"
#include "platform/codec.h"

namespace vedra::cli {
namespace {

int Search(Context& ctx, const std::vector<std::string>& args) {
  if (args.size() != 1 || !ctx.isdn) {
    std::fprintf(stderr, "usage: vedra-cli [--home DIR] --isdn N search TEXT\n");
    return 2;
  }
  try {
    TFrameLocalDataSmsGw store(ctx.programFolder);
    for (const ContactRecord& hit : SearchStoredContacts(store, ToGbk(*ctx.isdn), ToGbk(args[0]))) {
      std::string line;
      for (std::size_t c = 0; c < hit.size(); ++c) line += (c ? "#" : "") + hit[c];
      PrintGbk(line);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vedra-cli: the local store cannot be opened: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace
VEDRA_CLI_COMMAND(
    "search", "search TEXT            the contacts the search box lists for TEXT (needs --isdn)",
    Search);
}  // namespace vedra::cli
