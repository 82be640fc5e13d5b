#pragma once
// Replacing a small file whole, so that a reader sees the old contents or the new ones, never a
// half-written file, and so that nothing planted beside it is written through.
#include <filesystem>
#include <string_view>

namespace vedra {

// Writes `data` into a new temporary file beside `file` (a name of its own, created exclusively
// and never through a link), flushes it to the disk and renames it over `file`, keeping the
// permissions a regular file there had. On failure `file` is as it was and no temporary file
// is left. False when the folder cannot be written or the disk refuses.
bool ReplaceFileContents(const std::filesystem::path& file, std::string_view data);

}  // namespace vedra
