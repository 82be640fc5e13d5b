/*
 * Entry point of vedra-cli: reads the global options that come before the command name, finds the
 * command among those the other files registered during static initialisation, resolves the
 * program and shipped folders, seeds a TGlobalVar from the configuration and the options, and
 * passes the remaining arguments to the command's handler.
 */
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>

#include "app/config.h"
#include "app/mydmloader.h"
#include "build_info.h"
#include "cli.h"
#include "platform/codec.h"
#include "platform/program_folder.h"

namespace vedra::cli {
namespace {
// A function-local static, so it is constructed on first use by whichever file registers first,
// whatever the order of static initialisation; the map keeps the help listing sorted by name.
std::map<std::string, Command>& Commands() {
  static std::map<std::string, Command> commands;
  return commands;
}

// Help asked for goes to stdout with exit 0; a usage error goes to stderr with exit 2.
int Usage(std::FILE* out) {
  std::fprintf(out, "usage: vedra-cli [--home DIR] [--server HOST:PORT] [--isdn N] COMMAND ...\n");
  for (const auto& [name, c] : Commands()) std::fprintf(out, "  %s\n", c.usage);
  return out == stderr ? 2 : 0;
}
}  // namespace

bool Register(Command command) {
  // emplace keeps the first command of a name; a later one with the same name is dropped, yet true
  // is still returned.
  Commands().emplace(command.name, std::move(command));
  return true;
}

void PrintGbk(const std::string& gbk) { std::cout << FromGbk(gbk) << '\n'; }

}  // namespace vedra::cli

int main(int argc, char** argv) {
  using namespace vedra;
  cli::Context ctx;
  std::optional<std::filesystem::path> home;
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument as the option's value and steps past it; an option at the end of the
    // line exits the process with 2.
    auto value = [&](const char* opt) -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "vedra-cli: %s needs a value\n", opt);
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--home")
      home = value("--home");
    else if (a == "--server")
      ctx.server = value("--server");
    else if (a == "--isdn")
      ctx.isdn = value("--isdn");
    else if (a == "-h" || a == "--help" || a == "help")
      return cli::Usage(stdout);
    else if (a == "--version") {
      std::printf("vedra-cli %s\n", build::kVersion);
      return 0;
    } else
      break;
  }
  // The first word that is not a global option is the command, so global options must come before
  // the command name; everything after it goes to the handler.
  if (i >= argc) return cli::Usage(stderr);
  auto it = cli::Commands().find(argv[i]);
  if (it == cli::Commands().end()) {
    std::fprintf(stderr, "vedra-cli: unknown command '%s'\n", argv[i]);
    return cli::Usage(stderr);
  }

  ProgramFolderChoice choice;
  choice.homeArgument = home;
  if (const char* env = std::getenv("VEDRA_HOME")) choice.homeEnvironment = env;
  // Run from a build tree or a portable folder, the current folder is the program folder. An
  // installed vedra-cli uses the installed client's: the per-user data folder.
  const std::optional<InstalledFiles> installed =
      FindInstalledFiles(ExecutablePath().parent_path());
  choice.installed = installed.has_value();
  choice.executableFolder = std::filesystem::current_path();
  choice.userDataFolder = installed
                              ? PerUserDataFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"))
                              : std::filesystem::current_path();
  try {
    ctx.programFolder = ResolveProgramFolder(choice);
    ctx.shippedFolder = ShippedFolder(ctx.programFolder, installed).string();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vedra-cli: cannot use the program folder: %s\n", e.what());
    return 1;
  }

  // The same global variables the program seeds at start-up, then the command line's own.
  TGlobalVar globals;
  Mydmloader::Install(&globals);
  TINIObject config(ctx.programFolder);
  config.Read();
  // The configured values come first, so --server and ftp's --port override them.
  globals.setvalue(gv::kSvrURL, config.record().SvrURL);
  globals.setvalue(gv::kSvrPort, config.record().SvrPort);
  globals.setvalue(gv::kFtpPort, config.record().FtpPort);
  if (ctx.server) {
    // Splits at the last colon: "host:8080" gives host "host" and port "8080"; the port text is
    // not checked.
    auto colon = ctx.server->rfind(':');
    if (colon == std::string::npos) {
      std::fprintf(stderr, "vedra-cli: --server wants HOST:PORT\n");
      return 2;
    }
    globals.setvalue(gv::kSvrURL, ctx.server->substr(0, colon));
    globals.setvalue(gv::kSvrPort, ctx.server->substr(colon + 1));
  }
  if (ctx.isdn) globals.setvalue(gv::kIsdn, ToGbk(*ctx.isdn));
  ctx.globals = &globals;

  std::vector<std::string> args(argv + i + 1, argv + argc);
  int rc = it->second.run(ctx, args);
  // globals lives on main's stack, so the loader's pointer to it is cleared before it goes out of
  // scope.
  Mydmloader::Install(static_cast<TGlobalVar*>(nullptr));
  return rc;
}
