#pragma once
// Running a helper program and reading what it prints: the package tool that inspects an
// update, the desktop's association query.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vedra {

struct ProcessResult {
  int exitCode = -1;       // -1 when it did not end normally (signal, time-out, not started)
  std::string output;      // standard output, at most the limit asked for
  bool truncated = false;  // it printed more than the limit (the rest was drained and dropped)
  bool timedOut = false;
};

// Runs argv[0] (looked up on PATH) with its arguments, standard input from /dev/null, standard
// error dropped, and waits for it at most `limit` (killed after that). Nothing when it could not
// be started. Blocks the calling thread: for short local tools only.
std::optional<ProcessResult> RunAndCapture(const std::vector<std::string>& argv,
                                           std::size_t maxOutput, std::chrono::milliseconds limit);

}  // namespace vedra
