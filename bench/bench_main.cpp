// The shared main of the benchmark programs: repetitions interleaved at random, so that a load
// from elsewhere on the machine falls on both sides of a ratio alike; medians; ratios. The
// program fails when a ratio or a time is over its limit or a benchmark ended in an error, and
// ends with one line "FAILED program: what" for each (bench/run gathers them).
//
// Built a second time with VEDRA_BENCH_QT_APPLICATION for the programs that show widgets: the
// QApplication then lives in main's scope and goes before the exit handlers run (a static one
// went after the post routines of Qt's libraries and crashed the program at its end).
#include <benchmark/benchmark.h>

#ifdef VEDRA_BENCH_QT_APPLICATION
#include <QApplication>
#endif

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
  // Gets every run, so that a repetition that ended in an error is seen even when the others
  // have aggregates; shows only the aggregates of repeated runs (and the runs in error) when
  // `aggregatesOnly`.
  explicit RatioReporter(bool aggregatesOnly) : aggregatesOnly_(aggregatesOnly) {}

  void ReportRuns(const std::vector<Run>& reports) override {
    std::vector<Run> shown;
    for (const Run& run : reports)
      if (!aggregatesOnly_ || run.run_type == Run::RT_Aggregate || run.repetitions <= 1 ||
          run.error_occurred)
        shown.push_back(run);
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
    for (const Run& run : reports) {
      if (run.error_occurred) {
        errors_.emplace(run.run_name.function_name, run.error_message);
        continue;
      }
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

  // Prints every ratio; adds one line to `failed` for each over its limit.
  void PrintRatios(std::vector<std::string>& failed) const {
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
      if (!ok)
        failed.push_back(measured + ": ratio " + Format("%.2f", ratio) + " (" +
                         Format("%.3f ms", it->second * 1e3) + " / " +
                         Format("%.3f ms", baseline * 1e3) + "), limit " +
                         Format("%.2f", limit->second));
      std::printf(
          "%-40s %10.3fms %10.3fms %7.2f %7s %s\n", measured.c_str(), it->second * 1e3,
          baseline * 1e3, ratio,
          limit == Limits().end() ? "-" : std::to_string(limit->second).substr(0, 4).c_str(),
          ok ? "ok" : "OVER THE LIMIT");
    }
  }

  // Prints every time with a limit; adds one line to `failed` for each over its limit.
  void PrintTimeLimits(std::vector<std::string>& failed) const {
    bool header = false;
    const auto times = Times();
    for (const auto& [name, limit] : TimeLimits()) {
      const auto it = times.find(name);
      if (it == times.end()) continue;
      if (!header) std::printf("\n%-40s %12s %12s\n", "time", "median", "limit");
      header = true;
      const bool ok = it->second <= limit;
      if (!ok)
        failed.push_back(name + ": " + Format("%.3f ms", it->second * 1e3) + ", limit " +
                         Format("%.3f ms", limit * 1e3));
      std::printf("%-40s %10.3fms %10.3fms %s\n", name.c_str(), it->second * 1e3, limit * 1e3,
                  ok ? "ok" : "OVER THE LIMIT");
    }
  }

  // Adds one line to `failed` for each benchmark that ended in an error (a check of its own
  // failed, or a limit it checks itself was passed).
  void ListErrors(std::vector<std::string>& failed) const {
    for (const auto& [name, message] : errors_) failed.push_back(name + ": error: " + message);
  }

 private:
  std::map<std::string, double> Times() const {
    std::map<std::string, double> all = single_;
    for (const auto& [name, t] : medians_) all[name] = t;
    return all;
  }

  static std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
  }

  bool aggregatesOnly_;
  std::map<std::string, double> medians_, single_;
  std::map<std::string, std::string> errors_;  // the first error of each benchmark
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
#ifdef VEDRA_BENCH_QT_APPLICATION
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;  // the benchmark's arguments are not Qt's
  QApplication app(qtArgc, argv);
#endif
  std::vector<std::string> defaults;
  if (!Given(argc, argv, "--benchmark_repetitions"))
    defaults.push_back("--benchmark_repetitions=7");
  if (!Given(argc, argv, "--benchmark_enable_random_interleaving"))
    defaults.push_back("--benchmark_enable_random_interleaving=true");
  // Every run reaches the reporter, which shows only the aggregates unless asked otherwise.
  const bool aggregatesOnly = !Given(argc, argv, "--benchmark_report_aggregates_only") &&
                              !Given(argc, argv, "--benchmark_display_aggregates_only");
  std::vector<char*> args(argv, argv + argc);
  for (std::string& d : defaults) args.push_back(d.data());
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;
  vedra::bench::RatioReporter reporter(aggregatesOnly);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::vector<std::string> failed;
  reporter.PrintRatios(failed);
  reporter.PrintTimeLimits(failed);
  reporter.ListErrors(failed);
  const char* slash = std::strrchr(argv[0], '/');
  const char* program = slash ? slash + 1 : argv[0];
  if (!failed.empty()) std::printf("\n");
  for (const std::string& line : failed) std::printf("FAILED %s: %s\n", program, line.c_str());
  std::fflush(stdout);
  return failed.empty() ? 0 : 1;
}
