/*
 * Spawns a program with its output sent to a pipe and its other standard streams tied to
 * /dev/null, then reads that pipe until end of output or a deadline. Output beyond the limit is
 * still read but dropped. A program still running at the deadline is killed. The child is always
 * waited for at the end, so it is reaped whether it finished or was killed.
 */
#include "platform/run_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace vedra {

std::optional<ProcessResult> RunAndCapture(const std::vector<std::string>& argv,
                                           std::size_t maxOutput, std::chrono::milliseconds limit) {
  if (argv.empty()) return std::nullopt;
  int pipeFds[2];
  // O_CLOEXEC keeps the pipe's ends from leaking into the child; the dup2 to fd 1 gives the child
  // a copy without that flag.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = argv;
  std::vector<char*> raw;
  for (auto& a : args) raw.push_back(a.data());
  raw.push_back(nullptr);
  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, raw[0], &actions, nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (rc != 0) {
    ::close(pipeFds[0]);
    return std::nullopt;
  }

  ProcessResult result;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      break;
    }
    pollfd p{pipeFds[0], POLLIN, 0};
    // Waits at most the time left; a zero result loops back to the deadline check, which ends the
    // loop.
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;  // the deadline is checked above
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // end of output
    // Room left under `maxOutput`, clamped at zero. Reading goes on past the limit so that the
    // child never blocks on a full pipe.
    const std::size_t room = maxOutput - std::min(maxOutput, result.output.size());
    if (static_cast<std::size_t>(n) > room) result.truncated = true;
    result.output.append(buffer, std::min(room, static_cast<std::size_t>(n)));
  }
  ::close(pipeFds[0]);
  // Kills the child only on time-out; waitpid below then reaps it, and `exitCode` stays -1.
  if (result.timedOut) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal also keeps -1.
  if (!result.timedOut && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

}  // namespace vedra
