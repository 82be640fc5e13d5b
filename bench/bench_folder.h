#pragma once
// A program folder of its own for one benchmark program: a fresh folder under the temporary
// directory with its "datas" folder, removed with everything in it at the end.
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace vedra::bench {

class BenchFolder {
 public:
  BenchFolder() {
    static std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("vedra-bench-" + std::to_string(rd()));
    std::filesystem::create_directories(path_ / "datas");
  }
  ~BenchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The folder as the local store takes it, with a separator at the end.
  std::string home() const { return path_.string() + "/"; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace vedra::bench
