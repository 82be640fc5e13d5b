// "vedra-cli page ADDRESS": writes the bytes the page handler serves for an address, given whole
// ("http://vedraface/help/index.htm?a=1") or as the part after the prefix, so that a module
// author can check a template from the shell.
#include <cstdio>

#include "cli.h"
#include "web/ns_handler.h"
#include "web/page_address.h"

namespace vedra::cli {
namespace {

int RunPage(Context& ctx, const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: vedra-cli [--home DIR] page ADDRESS\n");
    return 2;
  }
  // Addresses are typed in the terminal's UTF-8; the files in face are named the same way.
  web::PageService pages(ctx.shippedFolder);
  std::string bytes, why;
  const web::Hr hr = pages.GetPage(args[0], bytes, &why);
  if (hr != web::Hr::Ok) {
    std::fprintf(stderr, "vedra-cli: %s: %s\n", web::CompleteAddress(args[0]).c_str(), why.c_str());
    return 1;
  }
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace
VEDRA_CLI_COMMAND("page", "page ADDRESS   the bytes served for a page address (from face)",
                  RunPage);
}  // namespace vedra::cli
