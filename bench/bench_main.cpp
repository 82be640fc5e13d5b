// The shared main of the benchmark programs: repetitions interleaved at random, so that a load
// from elsewhere on the machine falls on both sides of a ratio alike; medians; ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench_ratio.h"

namespace vedra::bench {
namespace {

std::map<std::string, double>& Limits() {
  static std::map<std::string, double> limits;
  return limits;
}

std::map<std::string, double>& TimeLimits() {
  static std::map<std::string, double> limits;
  return limits;
}

constexpr const char* kBaseline = "/baseline";

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& reports) override {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
      if (run.error_occurred) continue;
      // What the code costs: CPU time, unless the benchmark measures the wall clock (waiting
      // for the disk is part of what it measures).
      const bool wall = run.run_name.time_type.starts_with("real_time");
      const double seconds = (wall ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime()) /
                             benchmark::GetTimeUnitMultiplier(run.time_unit);
      const std::string& name = run.run_name.function_name;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        medians_[name] = seconds;
      else if (run.run_type == Run::RT_Iteration && !medians_.count(name))
        single_[name] = seconds;  // without repetitions there is only the one run
    }
  }

  // Prints every ratio; returns the number over their limit.
  int PrintRatios() const {
    int over = 0;
    bool header = false;
    for (const auto& [name, baseline] : Times()) {
      const std::size_t cut = name.size() - std::strlen(kBaseline);
      if (name.size() <= std::strlen(kBaseline) || name.compare(cut, std::string::npos, kBaseline))
        continue;
      const std::string measured = name.substr(0, cut);
      const auto times = Times();
      const auto it = times.find(measured);
      if (it == times.end() || baseline <= 0) continue;
      if (!header)
        std::printf("\n%-40s %12s %12s %7s %7s\n", "ratio", "median", "baseline", "ratio", "limit");
      header = true;
      const double ratio = it->second / baseline;
      const auto limit = Limits().find(measured);
      const bool ok = limit == Limits().end() || ratio <= limit->second;
      over += ok ? 0 : 1;
      std::printf(
          "%-40s %10.3fms %10.3fms %7.2f %7s %s\n", measured.c_str(), it->second * 1e3,
          baseline * 1e3, ratio,
          limit == Limits().end() ? "-" : std::to_string(limit->second).substr(0, 4).c_str(),
          ok ? "ok" : "OVER THE LIMIT");
    }
    return over;
  }

  // Prints every time with a limit; returns the number over their limit.
  int PrintTimeLimits() const {
    int over = 0;
    bool header = false;
    const auto times = Times();
    for (const auto& [name, limit] : TimeLimits()) {
      const auto it = times.find(name);
      if (it == times.end()) continue;
      if (!header) std::printf("\n%-40s %12s %12s\n", "time", "median", "limit");
      header = true;
      const bool ok = it->second <= limit;
      over += ok ? 0 : 1;
      std::printf("%-40s %10.3fms %10.3fms %s\n", name.c_str(), it->second * 1e3, limit * 1e3,
                  ok ? "ok" : "OVER THE LIMIT");
    }
    return over;
  }

 private:
  std::map<std::string, double> Times() const {
    std::map<std::string, double> all = single_;
    for (const auto& [name, t] : medians_) all[name] = t;
    return all;
  }

  std::map<std::string, double> medians_, single_;
};

bool Given(int argc, char** argv, const char* flag) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) return true;
  return false;
}

}  // namespace

bool SetRatioLimit(const std::string& name, double limit) {
  Limits()[name] = limit;
  return true;
}

bool SetTimeLimit(const std::string& name, double seconds) {
  TimeLimits()[name] = seconds;
  return true;
}

}  // namespace vedra::bench

int main(int argc, char** argv) {
  using vedra::bench::Given;
  std::vector<std::string> defaults;
  if (!Given(argc, argv, "--benchmark_repetitions"))
    defaults.push_back("--benchmark_repetitions=7");
  if (!Given(argc, argv, "--benchmark_enable_random_interleaving"))
    defaults.push_back("--benchmark_enable_random_interleaving=true");
  if (!Given(argc, argv, "--benchmark_report_aggregates_only"))
    defaults.push_back("--benchmark_report_aggregates_only=true");
  std::vector<char*> args(argv, argv + argc);
  for (std::string& d : defaults) args.push_back(d.data());
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;
  vedra::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const int over = reporter.PrintRatios() + reporter.PrintTimeLimits();
  return over == 0 ? 0 : 1;
}
