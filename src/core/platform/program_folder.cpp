#include "platform/program_folder.h"

#include <spawn.h>
#include <unistd.h>

#include <system_error>
#include <vector>

extern char** environ;

namespace vedra {
namespace fs = std::filesystem;

namespace {
bool IsWritableFolder(const fs::path& p) {
  std::error_code ec;
  return !p.empty() && fs::is_directory(p, ec) && ::access(p.c_str(), W_OK | X_OK) == 0;
}

std::string WithSeparator(fs::path p) {
  std::string s = fs::absolute(p).lexically_normal().string();
  if (s.empty() || s.back() != '/') s.push_back('/');
  return s;
}
}  // namespace

std::string ResolveProgramFolder(const ProgramFolderChoice& choice) {
  fs::path folder;
  if (choice.homeArgument && !choice.homeArgument->empty())
    folder = *choice.homeArgument;
  else if (choice.homeEnvironment && !choice.homeEnvironment->empty())
    folder = *choice.homeEnvironment;
  else if (IsWritableFolder(choice.executableFolder))
    folder = choice.executableFolder;
  else
    folder = choice.userDataFolder;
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
  std::vector<std::string> args = arguments;
  std::vector<char*> argv{exe.data()};
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // A session of its own: the new program does not end with this one's terminal or group.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid;
  int rc = ::posix_spawn(&pid, exe.c_str(), nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  return rc == 0;
}

}  // namespace vedra
