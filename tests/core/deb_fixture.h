#pragma once
// Debian packages made with dpkg-deb for the update tests, as an update server publishes them.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/run_process.h"

namespace debtest {

// The bytes of a package `name` at `version` carrying `payloadBytes` bytes of a file that does not
// compress (so the package keeps about that size); empty when dpkg-deb failed. `work` is a folder
// the package is built in.
inline std::string MakeDeb(const std::filesystem::path& work, const std::string& name,
                           const std::string& version, std::size_t payloadBytes = 0) {
  namespace fs = std::filesystem;
  const fs::path root = work / ("deb-" + name + "-" + version);
  fs::remove_all(root);
  fs::create_directories(root / "DEBIAN");
  fs::create_directories(root / "usr/share" / name);
  std::ofstream(root / "DEBIAN/control") << "Package: " << name << "\nVersion: " << version
                                         << "\nArchitecture: all\nMaintainer: Test <t@example.org>"
                                            "\nDescription: update test package\n a package made "
                                            "by the tests\n";
  std::string payload(payloadBytes, '\0');
  std::uint32_t x = 2463534242u;
  for (char& c : payload) {  // xorshift: bytes no compressor shrinks
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  std::ofstream(root / "usr/share" / name / "payload", std::ios::binary) << payload;
  const fs::path out = work / (name + "_" + version + ".deb");
  const auto result = vedra::RunAndCapture(
      {"dpkg-deb", "--root-owner-group", "-Znone", "--build", root.string(), out.string()}, 4096,
      std::chrono::seconds(30));
  if (!result || result->exitCode != 0) return {};
  std::ifstream in(out, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace debtest
