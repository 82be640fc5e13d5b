#pragma once
// Where the program keeps everything that lives "beside the executable": cdata.cfg, e_isdn,
// datas/, Images/, Modules/, face/.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vedra {

struct ProgramFolderChoice {
  std::optional<std::filesystem::path> homeArgument;     // --home DIR
  std::optional<std::filesystem::path> homeEnvironment;  // VEDRA_HOME
  std::filesystem::path executableFolder;
  std::filesystem::path userDataFolder;  // the desktop's per-user data folder for this program
};

// The first of: --home, VEDRA_HOME, the executable's folder when writable (a portable install),
// the per-user data folder. The folder and its "datas" subfolder are created when missing.
// Returned absolute, ending in a separator, so that file names can be appended directly.
// Throws std::filesystem::filesystem_error when the chosen folder cannot be created.
std::string ResolveProgramFolder(const ProgramFolderChoice& choice);

// The running executable's own path (/proc/self/exe), empty when it cannot be read.
std::filesystem::path ExecutablePath();

// Starts `executable` with `arguments` as a new, detached process (its own session, so that it
// outlives this one). Returns false when it could not be started.
bool StartDetached(const std::filesystem::path& executable,
                   const std::vector<std::string>& arguments);

}  // namespace vedra
