// Start-up of the release `vedra` program to its login panel (offscreen), started afresh on an
// empty temporary program folder for every run, as a new user starts it:
//  - the wall time from the start until the program prints "vedra: ready" on stderr;
//  - the CPU time it used until then (utime + stime of /proc/PID/stat, all its threads);
//  - its resident memory (VmRSS) once it has settled at the login panel;
//  - whether the browser engine (or Qt Quick / QML, which come with it) is mapped: the client
//    loads it only when a module asks for pages.
// One warm-up start first (libraries read from disk), then --runs N (default 7); medians.
// Prints "OVER THE LIMIT" beside a median over its limit, or for a mapped engine, and exits 1.
// Arguments it does not know (those bench/run hands every program) are ignored.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kCpuLimitMs = 80;
constexpr double kResidentLimitMb = 45;
constexpr auto kReadyTimeout = std::chrono::seconds(60);
constexpr auto kSettleTimeout = std::chrono::seconds(20);
constexpr auto kSettleStep = std::chrono::milliseconds(250);
const char* const kBrowserLibraries[] = {"libQt6WebEngine", "libQt6Quick", "libQt6Qml"};

struct Run {
  double readyMs = 0;  // wall clock, start to "vedra: ready"
  double cpuMs = 0;    // CPU time at "vedra: ready"
  double settledCpuMs = 0;
  double residentMb = 0;      // VmRSS once settled
  std::string browserMapped;  // the first browser library mapped, or empty
};

// utime + stime of the process in milliseconds, or a negative value.
double CpuMs(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(file)), {});
  // The command name may hold spaces and parentheses: the fields follow the last ')'.
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  double utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {  // field 3 is the state
    if (i == 14) utime = std::stod(field);
    if (i == 15) {
      stime = std::stod(field);
      return (utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
  }
  return -1;
}

double ResidentMb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return -1;
}

std::string BrowserMapped(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  while (std::getline(maps, line))
    for (const char* name : kBrowserLibraries)
      if (line.find(name) != std::string::npos) return line.substr(line.rfind(' ') + 1);
  return {};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Reads what the program wrote on stderr so far; true once `wanted` was among it. Never blocks.
bool Drain(int fd, std::string& seen, const char* wanted) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  return seen.find(wanted) != std::string::npos;
}

class Child {
 public:
  ~Child() { Stop(); }

  bool Start(const std::string& program, const std::string& home, std::string& why) {
    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0) {
      why = std::strerror(errno);
      return false;
    }
    started_ = Clock::now();
    pid_ = fork();
    if (pid_ == 0) {
      dup2(err[1], STDERR_FILENO);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      execl(program.c_str(), program.c_str(), "--home", home.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(err[1]);
    stderr_ = err[0];
    if (pid_ < 0) {
      why = std::strerror(errno);
      return false;
    }
    fcntl(stderr_, F_SETFL, O_NONBLOCK);
    return true;
  }

  // Waits for "vedra: ready" (bounded); the wall time since the start in ms, or nothing.
  std::optional<double> WaitReady() {
    const auto deadline = Clock::now() + kReadyTimeout;
    while (Clock::now() < deadline) {
      pollfd p{stderr_, POLLIN, 0};
      poll(&p, 1, 100);
      if (Drain(stderr_, output_, "vedra: ready\n"))
        return std::chrono::duration<double, std::milli>(Clock::now() - started_).count();
      if (p.revents & POLLHUP) return std::nullopt;  // ended before it was ready
    }
    return std::nullopt;
  }

  // Waits until VmRSS has not changed for three readings in a row (bounded).
  double WaitSettled() {
    const auto deadline = Clock::now() + kSettleTimeout;
    double last = -1;
    int same = 0;
    while (Clock::now() < deadline && same < 3) {
      std::this_thread::sleep_for(kSettleStep);
      Drain(stderr_, output_, "");
      const double now = ResidentMb(pid_);
      same = now == last ? same + 1 : 0;
      last = now;
    }
    return last;
  }

  // SIGTERM runs the client's full shutdown; a client that does not end is killed.
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      Drain(stderr_, output_, "");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
    close(stderr_);
  }

  pid_t pid() const { return pid_; }
  const std::string& output() const { return output_; }

 private:
  pid_t pid_ = -1;
  int stderr_ = -1;
  Clock::time_point started_;
  std::string output_;
};

std::optional<Run> StartOnce(const std::string& program, std::string& why) {
  char pattern[] = "/tmp/vedra-startup-XXXXXX";
  if (!mkdtemp(pattern)) {
    why = std::strerror(errno);
    return std::nullopt;
  }
  const std::string home = pattern;
  std::optional<Run> run;
  {
    Child child;
    if (child.Start(program, home, why)) {
      if (const auto ready = child.WaitReady()) {
        Run r;
        r.readyMs = *ready;
        r.cpuMs = CpuMs(child.pid());
        r.residentMb = child.WaitSettled();
        r.settledCpuMs = CpuMs(child.pid());
        r.browserMapped = BrowserMapped(child.pid());
        run = r;
      } else {
        why = "no \"vedra: ready\" within the time; it wrote: " + child.output();
      }
    }
  }
  std::error_code ignored;
  fs::remove_all(home, ignored);
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 7;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
  }
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  const std::string program = (self.parent_path() / "vedra").string();
  if (error || !fs::exists(program)) {
    std::printf("vedra start-up: no %s beside the benchmark\n", program.c_str());
    return 1;
  }

  std::printf("vedra start-up to the login panel (offscreen, empty program folder), %d runs\n",
              runs);
  std::printf("%-8s %12s %12s %14s %10s  %s\n", "run", "ready (ms)", "CPU (ms)", "settled CPU",
              "VmRSS (MB)", "browser mapped");
  std::vector<Run> all;
  std::string mapped;
  for (int i = 0; i <= runs; ++i) {
    std::string why;
    const std::optional<Run> run = StartOnce(program, why);
    if (!run) {
      std::printf("vedra start-up: run %d failed: %s\n", i, why.c_str());
      return 1;
    }
    std::printf("%-8s %12.1f %12.1f %14.1f %10.1f  %s\n",
                i == 0 ? "warm-up" : std::to_string(i).c_str(), run->readyMs, run->cpuMs,
                run->settledCpuMs, run->residentMb,
                run->browserMapped.empty() ? "no" : run->browserMapped.c_str());
    if (i == 0) continue;  // the first start reads the libraries from disk
    all.push_back(*run);
    if (mapped.empty()) mapped = run->browserMapped;
  }

  auto median = [&](double Run::*field) {
    std::vector<double> values;
    for (const Run& r : all) values.push_back(r.*field);
    return Median(values);
  };
  const double cpu = median(&Run::cpuMs);
  const double resident = median(&Run::residentMb);
  const bool cpuOk = cpu <= kCpuLimitMs;
  const bool residentOk = resident <= kResidentLimitMb;
  std::printf("\n%-48s %10s %10s\n", "median", "figure", "limit");
  std::printf("%-48s %8.1fms %10s\n", "vedra start-up: wall time to \"vedra: ready\"",
              median(&Run::readyMs), "-");
  std::printf("%-48s %8.1fms %8.0fms %s\n", "vedra start-up: CPU time to \"vedra: ready\"", cpu,
              kCpuLimitMs, cpuOk ? "ok" : "OVER THE LIMIT");
  std::printf("%-48s %8.1fms %10s\n", "vedra start-up: CPU time once settled",
              median(&Run::settledCpuMs), "-");
  std::printf("%-48s %8.1fMB %8.0fMB %s\n", "vedra start-up: VmRSS at the login panel", resident,
              kResidentLimitMb, residentOk ? "ok" : "OVER THE LIMIT");
  std::printf("%-48s %10s %10s %s\n", "vedra start-up: browser engine mapped",
              mapped.empty() ? "no" : "yes", "no", mapped.empty() ? "ok" : "OVER THE LIMIT");
  return cpuOk && residentOk && mapped.empty() ? 0 : 1;
}
