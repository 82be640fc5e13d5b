#pragma once
// vedra-cli: a thin command line over the core. Each command group registers itself with
// VEDRA_CLI_COMMAND in a file of its own (cli_gw.cpp, cli_local.cpp, ...).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/global_var.h"

namespace vedra::cli {

struct Context {
  std::string programFolder;          // --home, else VEDRA_HOME, else the current folder
  std::string shippedFolder;          // face/ and Images/: the installed ones, else programFolder
  std::optional<std::string> server;  // --server HOST:PORT
  std::optional<std::string> isdn;    // --isdn N
  TGlobalVar* globals = nullptr;      // seeded from cdata.cfg, --server and --isdn
};

// Arguments after the group name, as UTF-8. Returns the process exit code.
using Handler = std::function<int(Context& ctx, const std::vector<std::string>& args)>;

struct Command {
  const char* name;
  const char* usage;  // one line, shown by "vedra-cli help"
  Handler run;
};

bool Register(Command command);

// Prints GBK text as UTF-8 with a newline.
void PrintGbk(const std::string& gbk);

}  // namespace vedra::cli

#define VEDRA_CLI_CONCAT2(a, b) a##b
#define VEDRA_CLI_CONCAT(a, b) VEDRA_CLI_CONCAT2(a, b)
#define VEDRA_CLI_COMMAND(...) \
  static const bool VEDRA_CLI_CONCAT(registered_, __LINE__) = ::vedra::cli::Register({__VA_ARGS__})
