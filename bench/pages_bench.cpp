// Serving a page from face, against reading the same file whole. A module's browser asks for every
// page and picture through the handler. A plain file adds the address rule and the checks that
// the path stays inside face; a template also passes over the text for its lines and its tags
// and hands out a copy, so it costs a few reads, never a scan per character.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "bench_ratio.h"
#include "web/ns_handler.h"

namespace {

namespace fs = std::filesystem;

[[maybe_unused]] const bool kLimits[] = {
    vedra::bench::SetRatioLimit("plain file 32 KB", 3),
    vedra::bench::SetRatioLimit("template 32 KB, a tag a line", 8),
};

// A program folder with face/img/photo.jpg and face/help/page.htm, both about 32 KB.
// Removed again when the program ends.
struct Folder {
  fs::path path;
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

const fs::path& Home() {
  static const Folder home{[] {
    fs::path h = fs::temp_directory_path() / ("vedra-pages-bench-" + std::to_string(::getpid()));
    fs::create_directories(h / "face" / "img");
    fs::create_directories(h / "face" / "help");
    std::mt19937 random(3);
    std::string bytes(32768, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    std::ofstream(h / "face" / "img" / "photo.jpg", std::ios::binary) << bytes;
    std::string page;
    for (int i = 0; page.size() < 32768; ++i)
      page += "<p class=\"row\">line " + std::to_string(i) + " of the help text <%name" +
              std::to_string(i % 200) + "%> and more words after it</p>\n";
    std::ofstream(h / "face" / "help" / "page.htm", std::ios::binary) << page;
    return h;
  }()};
  return home.path;
}

std::string ReadWhole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

void Serve(benchmark::State& state, const char* address) {
  vedra::web::PageService pages(Home());
  std::string bytes;
  for (auto _ : state) {
    bytes.clear();
    if (pages.GetPage(address, bytes) != vedra::web::Hr::Ok) state.SkipWithError("not served");
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void Read(benchmark::State& state, const char* relative) {
  const fs::path file = Home() / "face" / relative;
  std::string bytes;
  for (auto _ : state) {
    bytes = ReadWhole(file);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

[[maybe_unused]] const benchmark::internal::Benchmark* const kBenchmarks[] = {
    benchmark::RegisterBenchmark("plain file 32 KB", Serve, "http://vedraface/img/photo.jpg?v=1")
        ->Unit(benchmark::kMicrosecond),
    benchmark::RegisterBenchmark("plain file 32 KB/baseline", Read, "img/photo.jpg")
        ->Unit(benchmark::kMicrosecond),
    benchmark::RegisterBenchmark("template 32 KB, a tag a line", Serve,
                                 "http://vedraface/help/page.htm?a=1&b=2")
        ->Unit(benchmark::kMicrosecond),
    benchmark::RegisterBenchmark("template 32 KB, a tag a line/baseline", Read, "help/page.htm")
        ->Unit(benchmark::kMicrosecond),
};

}  // namespace
