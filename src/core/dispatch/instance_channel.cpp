/*
 * Locates, for one program folder, the local socket and lock file that a second start uses to
 * reach the running client, and carries out that exchange. InstanceEndpointFor turns the folder
 * into a canonical key, picks a socket folder that passes the private-folder check, and names the
 * socket after a hash of the user id and that key. ClaimInstance first takes an InstanceLock on
 * the lock file, then calls SendToInstance (one request line, one answer line per attempt) until
 * the outcome is settled. On Primary the lock moves into the claim, so it stays held until the
 * caller releases or destroys it.
 */
#include "dispatch/instance_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "gateway/wire_codec.h"

namespace vedra {
namespace {

using Clock = std::chrono::steady_clock;

// A folder only this user can enter: ours, not a link, mode 0700.
bool IsPrivateFolder(const std::string& path) {
  // lstat does not follow a link, so a link to a good folder fails S_ISDIR; masking with 07777
  // also counts setuid, setgid and sticky bits, so only exactly 0700 passes.
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & 07777) == 0700;
}

// `path` made when missing, then checked; what is wrong with it otherwise, empty when it is fine.
std::string PrivateFolderProblem(const std::string& path) {
  // EEXIST falls through to the checks below, so a folder already there, whoever made it, is
  // judged the same as a new one.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    return path + " cannot be created: " + std::strerror(errno);
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return path + " cannot be read: " + std::strerror(errno);
  if (S_ISLNK(st.st_mode)) return path + " is a link";
  if (!S_ISDIR(st.st_mode)) return path + " is not a folder";
  if (st.st_uid != ::getuid()) return path + " belongs to another user";
  if ((st.st_mode & 07777) != 0700) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return path + " has mode " + mode + ", not 0700";
  }
  return {};
}

// A lone "/" is kept; "/run/user/1000/" becomes "/run/user/1000", so the paths joined with "/"
// below never hold "//".
std::string WithoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The folder for the socket and, when it is not the usual one, why.
std::optional<std::string> SocketFolder(const std::string& programFolder,
                                        const std::string& sharedTemp, std::string& note,
                                        std::string& why) {
  // Only an absolute $XDG_RUNTIME_DIR is used; an unset, relative or failing one moves on to the
  // shared folder without a note.
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg == '/' && IsPrivateFolder(xdg))
    return WithoutTrailingSeparators(xdg);
  // For user id 1000 and "/tmp" this is "/tmp/vedra-1000".
  const std::string shared =
      WithoutTrailingSeparators(sharedTemp) + "/vedra-" + std::to_string(::getuid());
  const std::string sharedProblem = PrivateFolderProblem(shared);
  if (sharedProblem.empty()) return shared;
  // Someone else may have made it first: a folder of our own inside the program folder instead.
  const std::string own = WithoutTrailingSeparators(programFolder) + "/.instance";
  // Reached only when the shared folder failed; both problems go into `note` or `why`, so the user
  // sees why each place was passed over.
  const std::string ownProblem = PrivateFolderProblem(own);
  if (ownProblem.empty()) {
    note = sharedProblem + "; the instance socket is in " + own + " instead";
    return own;
  }
  why = "no private folder for the instance socket (" + sharedProblem + "; " + ownProblem + ")";
  return std::nullopt;
}

// Waits until `fd` is ready for `events` or `deadline` passes.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  while (true) {
    // The remaining time is recomputed on each pass, so a poll interrupted by a signal resumes
    // with what is left rather than the full timeout; under one millisecond left counts as none.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, static_cast<int>(left.count()));
    // poll also reports a hang-up or error as ready; the send or recv that follows then fails and
    // the caller reports GoingAway.
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

// Closes the descriptor when it goes out of scope, so every return in SendToInstance closes the
// socket.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::optional<InstanceEndpoint> InstanceEndpointFor(const std::string& programFolder,
                                                    std::string& why,
                                                    const std::string& sharedTemp) {
  std::error_code ec;
  // weakly_canonical resolves links in the existing part of the path, so two spellings of one
  // folder give the same key and so the same socket; on failure the absolute, lexically normalised
  // path serves as the key.
  std::filesystem::path canonical = std::filesystem::weakly_canonical(programFolder, ec);
  if (ec) canonical = std::filesystem::absolute(programFolder).lexically_normal();
  const std::string key = WithoutTrailingSeparators(canonical.string());
  std::string note;
  std::optional<std::string> folder = SocketFolder(key, sharedTemp, note, why);
  if (!folder) return std::nullopt;
  // The socket name holds the first 16 characters of Md5Hex over "UID:key", so its length does not
  // depend on the folder's and users and program folders sharing one socket folder get different
  // names.
  const std::string hash = Md5Hex(std::to_string(::getuid()) + ":" + key).substr(0, 16);
  // For the key "/" the lock file is "/.vedra-instance.lock", not "//.vedra-instance.lock".
  InstanceEndpoint endpoint{*folder + "/vedra-" + hash + ".sock",
                            (key == "/" ? "" : key) + "/.vedra-instance.lock", std::move(note)};
  // sun_path also needs room for the terminating NUL, hence >= rather than >.
  if (endpoint.socketPath.size() >= sizeof(sockaddr_un{}.sun_path)) {
    why = "the path " + *folder + " is too long for a local socket";
    return std::nullopt;
  }
  return endpoint;
}

InstanceLock::InstanceLock(const std::string& path, std::chrono::milliseconds timeout) {
  // O_NOFOLLOW makes open fail when the last part of the path is a link; O_CREAT makes the file
  // with mode 0600 on first use.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    openError_ = errno;
    return;
  }
  // A lock file someone else made (and could hold for good) is not ours to trust.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
    openError_ = EPERM;
    ::close(fd);
    return;
  }
  const auto deadline = Clock::now() + timeout;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // On timeout openError_ stays 0, which ClaimInstance reads as another start holding the lock
    // rather than a file that could not be opened.
    if ((errno != EWOULDBLOCK && errno != EINTR) || Clock::now() >= deadline) {
      ::close(fd);
      return;
    }
    // The holder is a client between its own check and its first listen: a start-up's length.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  fd_ = fd;
}

InstanceLock::~InstanceLock() { Release(); }

void InstanceLock::Release() {
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  // A second call, or the destructor after Release, then does nothing.
  fd_ = -1;
}

InstanceReply SendToInstance(const std::string& socketPath, const TriggerRequest& request,
                             std::chrono::milliseconds timeout) {
  // Every early return that keeps this value reports NoInstance: no socket, a path too long for
  // sun_path, or a refused connect.
  InstanceReply reply;
  Descriptor sock(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (sock.get() < 0) return reply;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (socketPath.size() >= sizeof addr.sun_path) return reply;
  std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
  // A connection to a local socket completes at once or is refused: no listener means no
  // instance, also when a program that died left its socket file behind.
  if (::connect(sock.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return reply;

  // One deadline covers both sending the request and reading the answer.
  const auto deadline = Clock::now() + timeout;
  const std::string line = FormatTriggerRequest(request) + "\n";
  for (std::size_t sent = 0; sent < line.size();) {
    if (!WaitFor(sock.get(), POLLOUT, deadline)) return {InstanceReply::Kind::NoAnswer, {}};
    // MSG_NOSIGNAL makes a peer that already closed yield an error instead of SIGPIPE, so a
    // closing client is reported as GoingAway rather than ending this process.
    const ssize_t n = ::send(sock.get(), line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {InstanceReply::Kind::GoingAway, {}};
    sent += static_cast<std::size_t>(n);
  }

  std::string answer;
  char buffer[512];
  // Reads until the first newline; anything after it in the same read is dropped.
  while (answer.find('\n') == std::string::npos) {
    // Checked before each read of at most 512 bytes, so a peer that never sends a newline is cut
    // off soon after kTriggerLineLimit bytes instead of being read until the deadline.
    if (answer.size() > kTriggerLineLimit) return {InstanceReply::Kind::NoAnswer, {}};
    if (!WaitFor(sock.get(), POLLIN, deadline)) return {InstanceReply::Kind::NoAnswer, {}};
    const ssize_t n = ::recv(sock.get(), buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {InstanceReply::Kind::GoingAway, {}};
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  answer.resize(answer.find('\n'));
  std::optional<TriggerAnswer> parsed = ParseTriggerAnswer(answer);
  if (!parsed) return {InstanceReply::Kind::NoAnswer, {}};
  return {InstanceReply::Kind::Answered, std::move(*parsed)};
}

InstanceClaim ClaimInstance(const InstanceEndpoint& endpoint, const TriggerRequest& request,
                            const InstanceTimeouts& timeouts) {
  InstanceClaim claim;
  // The lock is taken before asking, so between finding no instance and starting to listen no
  // other start can reach the same decision.
  auto lock = std::make_unique<InstanceLock>(endpoint.lockPath, timeouts.lock);
  if (!lock->locked()) {
    claim.message = lock->openError() != 0
                        ? "cannot use the instance lock " + endpoint.lockPath + ": " +
                              std::strerror(lock->openError())
                        : "another Vedra for this program folder is still starting";
    return claim;
  }
  // A plain start may become the client itself; an open request only forwards and never starts
  // one.
  const bool opening = std::holds_alternative<OpenFunctionRequest>(request);
  const auto deadline = Clock::now() + timeouts.goingAway;
  while (true) {
    // Each attempt may itself wait up to timeouts.answer, and the goingAway deadline is checked
    // only between attempts, so the whole wait can exceed timeouts.goingAway.
    const InstanceReply reply = SendToInstance(endpoint.socketPath, request, timeouts.answer);
    switch (reply.kind) {
      case InstanceReply::Kind::NoInstance:
        if (opening) {
          claim.message = "no running Vedra for this program folder";
          return claim;
        }
        claim.kind = InstanceClaim::Kind::Primary;
        claim.exitCode = 0;
        claim.lock = std::move(lock);
        return claim;
      // A busy client or garbage answer is not retried: one NoAnswer fails the claim.
      case InstanceReply::Kind::NoAnswer:
        claim.message = "the running Vedra does not answer";
        return claim;
      case InstanceReply::Kind::Answered:
        if (reply.answer.kind == TriggerAnswer::Kind::Ok) {
          claim.kind = InstanceClaim::Kind::Forwarded;
          claim.exitCode = 0;
          return claim;
        }
        if (reply.answer.kind == TriggerAnswer::Kind::Error) {
          claim.message = reply.answer.reason.empty() ? "the request failed" : reply.answer.reason;
          return claim;
        }
        break;  // closing: wait until it is gone
      case InstanceReply::Kind::GoingAway:
        break;
    }
    if (Clock::now() >= deadline) {
      claim.message = "the running Vedra for this program folder is still closing";
      return claim;
    }
    // Each new attempt opens a new connection, 50 ms after the last one, while the lock is still
    // held.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace vedra
