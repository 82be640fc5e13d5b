#pragma once
// How a second start of the client reaches the one already running on the same program folder:
// a local socket whose name is derived from the user and the canonical program folder, so that
// two program folders run side by side, and a lock file inside the program folder that makes
// "is one running?" and "then I am the one" a single step.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "dispatch/web_trigger.h"

namespace vedra {

struct InstanceEndpoint {
  std::string socketPath;
  std::string lockPath;
  // Set when the socket is not in the usual runtime folder, saying why (for a warning).
  std::string note;
};

// The endpoint for `programFolder`. The lock is a file in the program folder itself, which is the
// user's own: nobody else can hold it or plant it. The socket goes into a folder only this user
// can enter: $XDG_RUNTIME_DIR when it is owned by the user with mode 0700; else
// `sharedTemp`/vedra-UID (created with mode 0700 when missing) when it is a folder, not a link,
// owned by the user, with mode 0700; else the folder ".instance" of the program folder (created
// the same way). A folder that fails the check is never used, so another account cannot make the
// socket unreachable by planting one. Nullopt, with `why` set, when no such folder is available.
std::optional<InstanceEndpoint> InstanceEndpointFor(const std::string& programFolder,
                                                    std::string& why,
                                                    const std::string& sharedTemp = "/tmp");

// An exclusive lock on a file, released when destroyed (or when the process dies).
class InstanceLock {
 public:
  // Waits up to `timeout` for the lock. Check locked() afterwards.
  InstanceLock(const std::string& path, std::chrono::milliseconds timeout);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  bool locked() const { return fd_ >= 0; }
  // Why the lock file could not be opened (an errno value); 0 when it could.
  int openError() const { return openError_; }
  void Release();

 private:
  int fd_ = -1;
  int openError_ = 0;
};

struct InstanceReply {
  enum class Kind {
    NoInstance,  // nobody listens (no socket, or one left by a program that died)
    Answered,    // `answer` holds the running client's answer
    GoingAway,   // it closed the connection without answering: it is shutting down
    NoAnswer,    // it did not answer in time, or answered garbage
  };
  Kind kind = Kind::NoInstance;
  TriggerAnswer answer;
};

// Sends one request line and reads one answer line, waiting at most `timeout` for the answer.
InstanceReply SendToInstance(const std::string& socketPath, const TriggerRequest& request,
                             std::chrono::milliseconds timeout);

struct InstanceTimeouts {
  std::chrono::milliseconds lock{20000};       // another start between its check and its listen
  std::chrono::milliseconds answer{30000};     // a module function may keep the client busy
  std::chrono::milliseconds goingAway{10000};  // an old client still shutting down
};

// The outcome of a start: either this process is the client for its program folder (it holds the
// lock until it listens, so no second start can slip in between), or the request went to the
// running client (exit code 0), or it failed (non-zero exit code and one line saying why).
struct InstanceClaim {
  enum class Kind { Primary, Forwarded, Failed };
  Kind kind = Kind::Failed;
  int exitCode = 1;
  std::string message;
  std::unique_ptr<InstanceLock> lock;  // Primary only
};

// A plain start becomes the client when none runs; an open request needs one. A client that is
// going away (the restart of logout or re-login, an exit) is waited for, so it is never taken for
// a running one.
InstanceClaim ClaimInstance(const InstanceEndpoint& endpoint, const TriggerRequest& request,
                            const InstanceTimeouts& timeouts = {});

}  // namespace vedra
