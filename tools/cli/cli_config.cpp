// "vedra-cli config": the configuration as the program reads it.
#include "app/config.h"
#include "cli.h"

namespace vedra::cli {
namespace {
// Reads the program folder's configuration through the same TINIObject the program uses and prints
// six of its values as key=value lines; any arguments are ignored and the exit code is always 0.
int ShowConfig(Context& ctx, const std::vector<std::string>&) {
  TINIObject config(ctx.programFolder);
  config.Read();
  const TConfigRecord& r = config.record();
  // Each row points at a string inside the record, which stays valid while config is in scope.
  const std::pair<const char*, const std::string*> rows[] = {
      {"appname", &r.appname}, {"appver", &r.appver},   {"SvrURL", &r.SvrURL},
      {"SvrPort", &r.SvrPort}, {"FtpPort", &r.FtpPort}, {"upgradeURL", &r.upgradeURL}};
  for (auto [key, value] : rows) PrintGbk(std::string(key) + "=" + *value);
  return 0;
}
}  // namespace
VEDRA_CLI_COMMAND("config", "config                 show the configuration of the program folder",
                  ShowConfig);
}  // namespace vedra::cli
