/*
 * Decides where the program keeps its files and where it reads shipped data and modules from, and
 * starts or locates its executable. FindInstalledFiles detects an installed layout from the
 * executable's folder. ShippedFolder and ModuleFolders use that result together with the folder
 * ResolveProgramFolder picks from the arguments, the environment, the executable's folder or the
 * per-user folder. StartDetached launches a new process in its own session.
 */
#include "platform/program_folder.h"

#include "build_info.h"

#include <spawn.h>
#include <unistd.h>

#include <system_error>
#include <vector>

// posix_spawn takes the environment explicitly; this passes the current one on unchanged.
extern char** environ;

namespace vedra {
namespace fs = std::filesystem;

namespace {
bool IsWritableFolder(const fs::path& p) {
  std::error_code ec;
  // Write access alone is not enough to create files inside a folder; it needs search (X_OK) as
  // well.
  return !p.empty() && fs::is_directory(p, ec) && ::access(p.c_str(), W_OK | X_OK) == 0;
}

std::string WithSeparator(fs::path p) {
  std::string s = fs::absolute(p).lexically_normal().string();
  // The trailing '/' lets callers append file names by plain string concatenation.
  if (s.empty() || s.back() != '/') s.push_back('/');
  return s;
}
}  // namespace

std::optional<InstalledFiles> FindInstalledFiles(const fs::path& executableFolder,
                                                 std::string_view dataFromBin,
                                                 std::string_view moduleFromBin) {
  if (executableFolder.empty() || dataFromBin.empty()) return std::nullopt;
  std::error_code ec;
  const fs::path data = (executableFolder / dataFromBin).lexically_normal();
  // Only the data folder's existence decides whether the program counts as installed; the module
  // folder is not checked.
  if (!fs::is_directory(data, ec)) return std::nullopt;
  return InstalledFiles{data, (executableFolder / moduleFromBin).lexically_normal()};
}

std::optional<InstalledFiles> FindInstalledFiles(const fs::path& executableFolder) {
  return FindInstalledFiles(executableFolder, build::kDataDirFromBin, build::kModuleDirFromBin);
}

fs::path PerUserDataFolder(const char* xdgDataHome, const char* home) {
  // A relative XDG_DATA_HOME is ignored and falls through to HOME.
  if (xdgDataHome && *xdgDataHome == '/') return fs::path(xdgDataHome) / "Vedra";
  if (home && *home) return fs::path(home) / ".local" / "share" / "Vedra";
  return {};
}

fs::path ShippedFolder(const std::string& programFolder,
                       const std::optional<InstalledFiles>& installed) {
  return installed ? installed->dataFolder : fs::path(programFolder);
}

std::vector<fs::path> ModuleFolders(const std::string& programFolder,
                                    const std::optional<InstalledFiles>& installed) {
  std::vector<fs::path> folders;
  if (installed) folders.push_back(installed->moduleFolder);
  folders.push_back(fs::path(programFolder) / "Modules");
  return folders;
}

std::string ResolveProgramFolder(const ProgramFolderChoice& choice) {
  fs::path folder;
  // An empty --home or VEDRA_HOME counts as absent, so the choice moves on to the next source.
  if (choice.homeArgument && !choice.homeArgument->empty())
    folder = *choice.homeArgument;
  else if (choice.homeEnvironment && !choice.homeEnvironment->empty())
    folder = *choice.homeEnvironment;
  else if (!choice.installed && IsWritableFolder(choice.executableFolder))
    folder = choice.executableFolder;
  else
    folder = choice.userDataFolder;
  if (folder.empty())
    throw fs::filesystem_error("no program folder",
                               std::make_error_code(std::errc::no_such_file_or_directory));
  // Throws filesystem_error when the folder cannot be created, as the header promises.
  fs::create_directories(folder);
  // The tables hold the subscriber's password: their folder is the user's alone.
  if (!fs::exists(folder / "datas")) {
    fs::create_directory(folder / "datas");
    fs::permissions(folder / "datas", fs::perms::owner_all, fs::perm_options::replace);
  }
  return WithSeparator(folder);
}

fs::path ExecutablePath() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : p;
}

bool StartDetached(const fs::path& executable, const std::vector<std::string>& arguments) {
  std::string exe = executable.string();
  // Copied because argv needs non-const char pointers, which the const arguments cannot give.
  std::vector<std::string> args = arguments;
  std::vector<char*> argv{exe.data()};
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // A session of its own: the new program does not end with this one's terminal or group.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid;
  // Not the PATH-searching variant: the executable path is used as given. The child's pid is not
  // kept or waited for.
  int rc = ::posix_spawn(&pid, exe.c_str(), nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  return rc == 0;
}

}  // namespace vedra
