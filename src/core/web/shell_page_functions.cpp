/*
 * Registers two template functions with the page service: one returns what the supplied version
 * callback answers, the other reads the global variable "isdn" each time a page calls it.
 */
#include "web/shell_page_functions.h"

#include "app/global_var.h"
#include "app/mydmloader.h"
#include "web/ns_handler.h"

namespace vedra::web {

void RegisterShellPageFunctions(PageService& pages, std::function<std::string()> version) {
  pages.RegisterFunction("version",
                         [version = std::move(version)](const std::string&, const THtmlTemplete&) {
                           // A null callback gives an empty string instead of a failed call.
                           return version ? version() : std::string();
                         });
  pages.RegisterFunction(
      "isdn", [](const std::string&, const THtmlTemplete&) { return Mydmloader::g(gv::kIsdn); });
}

}  // namespace vedra::web
