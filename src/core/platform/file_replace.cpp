#include "platform/file_replace.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vedra {
namespace {

long ProcessId() {
#ifdef _WIN32
  return _getpid();
#else
  return ::getpid();
#endif
}

// Opens a new file for writing; fails when anything, a link included, is at `path` already.
std::FILE* CreateExclusive(const std::filesystem::path& path) {
#ifdef _WIN32
  return _wfopen(path.c_str(), L"wbx");
#else
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) ::close(fd);
  return f;
#endif
}

bool FlushToDisk(std::FILE* f) {
  if (std::fflush(f) != 0) return false;
#ifdef _WIN32
  return _commit(_fileno(f)) == 0;
#else
  return ::fsync(::fileno(f)) == 0;
#endif
}

}  // namespace

bool ReplaceFileContents(const std::filesystem::path& file, std::string_view data) {
  // Two programs saving at once each write a file of their own; a leftover or planted name is
  // skipped, never opened.
  static std::atomic<unsigned> counter{0};
  std::filesystem::path temporary;
  std::FILE* out = nullptr;
  for (int attempt = 0; attempt < 16 && !out; ++attempt) {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    temporary = file;
    temporary += "." + std::to_string(ProcessId()) + "-" + std::to_string(stamp) + "-" +
                 std::to_string(counter++) + ".tmp";
    out = CreateExclusive(temporary);
    if (!out && errno != EEXIST) return false;
  }
  if (!out) return false;
  bool ok = std::fwrite(data.data(), 1, data.size(), out) == data.size();
  ok = FlushToDisk(out) && ok;
  ok = std::fclose(out) == 0 && ok;
  std::error_code ec;
  if (ok) {
    const auto st = std::filesystem::symlink_status(file, ec);
    if (std::filesystem::is_regular_file(st))  // keep the permissions the file had
      std::filesystem::permissions(temporary, st.permissions(), ec);
    std::filesystem::rename(temporary, file, ec);
    ok = !ec;
  }
  if (!ok) std::filesystem::remove(temporary, ec);
  return ok;
}

}  // namespace vedra
