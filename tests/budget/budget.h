#pragma once
// Runs a piece of work in a child process and measures what it cost: CPU time and how far its
// resident memory rose above what the test process held before. A reader that is quadratic or
// keeps what it should have dropped shows here, on a hostile file, long before a user meets it.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

namespace budget {

struct Use {
  double cpuSeconds = 0;
  double megabytes = 0;   // peak resident memory above the parent's when the work began
  bool finished = false;  // false: the child crashed, failed an expectation or ran out of time
};

inline double ResidentMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      double kb = 0;
      status >> kb;
      return kb / 1024.0;
    }
    status.ignore(4096, '\n');
  }
  return 0;
}

// The child is killed after wallSeconds, so a runaway reader fails the case instead of holding
// the run. Work that returns false marks the case unfinished (a wrong result).
inline Use Measure(const std::function<bool()>& work, unsigned wallSeconds = 100) {
  Use use;
  // The child tells where its memory started: after fork it holds fewer pages than the parent
  // (file-backed pages are mapped again on first touch), so the parent's figure is no baseline.
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return use;
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    alarm(wallSeconds);
    const double start = ResidentMegabytes();
    if (write(pipeFds[1], &start, sizeof start) != sizeof start) _exit(2);
    close(pipeFds[1]);
    const bool ok = work();
    _exit(ok ? 0 : 1);
  }
  close(pipeFds[1]);
  double before = 0;
  if (child > 0 && read(pipeFds[0], &before, sizeof before) != sizeof before) before = 0;
  close(pipeFds[0]);
  if (child < 0) return use;
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return use;
  use.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  use.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  use.megabytes = static_cast<double>(usage.ru_maxrss) / 1024.0 - before;
  return use;
}

// Limits are for this test build (AddressSanitizer, no optimisation, a loaded 2-core machine);
// choose them well above what the work takes and well below what the fault it guards against
// takes, so the case neither flakes nor lets the fault through.
#define EXPECT_WITHIN_BUDGET(use, cpuLimit, megabyteLimit)                               \
  do {                                                                                   \
    const ::budget::Use u_ = (use);                                                      \
    EXPECT_TRUE(u_.finished) << "the work failed, crashed or ran out of time";           \
    EXPECT_LT(u_.cpuSeconds, (cpuLimit)) << "CPU seconds";                               \
    EXPECT_LT(u_.megabytes, (megabyteLimit)) << "megabytes above the test's own memory"; \
  } while (0)

}  // namespace budget
