#pragma once
// Where the program keeps everything that lives "beside the executable": cdata.cfg, e_isdn,
// datas/, Images/, Modules/, face/. A portable program keeps all of it in one folder; an installed
// one (a package under /usr) reads its shipped files (Images/, face/, the shipped modules) from
// the installed location and keeps the user's own (cdata.cfg, e_isdn, datas/, Modules/) in the
// program folder, normally the per-user data folder.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vedra {

// The read-only files an installed program ships, found from its executables' folder.
struct InstalledFiles {
  std::filesystem::path dataFolder;    // Images/, face/
  std::filesystem::path moduleFolder;  // the shipped modules
};

// The installed files beside `executableFolder` (`dataFromBin` and `moduleFromBin` relative to
// it, as the build placed them): present when the data folder exists. Nothing for a program run
// from its build tree or a portable folder.
std::optional<InstalledFiles> FindInstalledFiles(const std::filesystem::path& executableFolder,
                                                 std::string_view dataFromBin,
                                                 std::string_view moduleFromBin);
// The same with the build's own relative paths.
std::optional<InstalledFiles> FindInstalledFiles(const std::filesystem::path& executableFolder);

struct ProgramFolderChoice {
  std::optional<std::filesystem::path> homeArgument;     // --home DIR
  std::optional<std::filesystem::path> homeEnvironment;  // VEDRA_HOME
  std::filesystem::path executableFolder;
  std::filesystem::path userDataFolder;  // the desktop's per-user data folder for this program
  // An installed program never keeps the user's files beside its executable, even where that
  // folder is writable (root running /usr/bin/vedra).
  bool installed = false;
};

// The first of: --home, VEDRA_HOME, the executable's folder when writable and not an installed
// one (a portable install), the per-user data folder. The folder and its "datas" subfolder are
// created when missing. Returned absolute, ending in a separator, so that file names can be
// appended directly. Throws std::filesystem::filesystem_error when the chosen folder cannot be
// created.
std::string ResolveProgramFolder(const ProgramFolderChoice& choice);

// The desktop's per-user data folder of the program: $XDG_DATA_HOME/Vedra when that is an
// absolute path, else $HOME/.local/share/Vedra (what Qt's AppDataLocation names for "Vedra").
// Empty when neither is known.
std::filesystem::path PerUserDataFolder(const char* xdgDataHome, const char* home);

// The folder of Images/ and face/: the installed data folder, else the program folder.
std::filesystem::path ShippedFolder(const std::string& programFolder,
                                    const std::optional<InstalledFiles>& installed);
// The module folders in load order: the shipped modules first (the versions that belong to this
// program), then "Modules" in the program folder (a portable install's, or a user's own). A
// name already loaded from an earlier folder is skipped in a later one.
std::vector<std::filesystem::path> ModuleFolders(const std::string& programFolder,
                                                 const std::optional<InstalledFiles>& installed);

// The running executable's own path (/proc/self/exe), empty when it cannot be read.
std::filesystem::path ExecutablePath();

// Starts `executable` with `arguments` as a new, detached process (its own session, so that it
// outlives this one). Returns false when it could not be started.
bool StartDetached(const std::filesystem::path& executable,
                   const std::vector<std::string>& arguments);

}  // namespace vedra
