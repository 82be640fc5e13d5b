// A second start meeting the running client: the endpoint's name, the lock, and the answers a
// start gets from a scripted listener on the socket.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <thread>

#include "dispatch/instance_channel.h"
#include "temp_folder.h"

using namespace vedra;
using namespace std::chrono_literals;

namespace {

// Listens on `path` and answers each connection in turn with the next reply: a line to send
// (after reading the request), or nullopt to close without answering.
class ScriptedListener {
 public:
  ScriptedListener(const std::string& path, std::vector<std::optional<std::string>> replies,
                   bool removeWhenDone = false)
      : path_(path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    ::unlink(path.c_str());
    bound_ =
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd_, 8) == 0;
    thread_ = std::thread([this, replies, removeWhenDone] {
      for (std::size_t i = 0; i < replies.size(); ++i) {
        const int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        std::string line;
        char ch;
        while (::read(c, &ch, 1) == 1 && ch != '\n') line.push_back(ch);
        requests.push_back(line);
        if (replies[i]) (void)!::write(c, replies[i]->data(), replies[i]->size());
        // Gone after the last answer, as a client that shut down: nobody can connect any more
        // by the time the caller hears the end of this connection.
        if (removeWhenDone && i + 1 == replies.size()) ::unlink(path_.c_str());
        ::close(c);
      }
    });
  }
  ~ScriptedListener() { Stop(); }
  // Ends the script (waking a pending accept) and waits for it.
  void Stop() {
    if (!thread_.joinable()) return;
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  bool bound() const { return bound_; }
  std::vector<std::string> requests;

 private:
  std::string path_;
  int fd_ = -1;
  bool bound_ = false;
  std::thread thread_;
};

class InstanceTest : public ::testing::Test {
 protected:
  InstanceTest() {
    ::chmod(runtime.path().c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    std::string why;
    endpoint = *InstanceEndpointFor(programFolder.folder(), why);
  }
  ~InstanceTest() override { unsetenv("XDG_RUNTIME_DIR"); }

  TempFolder runtime;
  TempFolder programFolder;
  InstanceEndpoint endpoint;
  const TriggerRequest show = BringForwardRequest{};
  const TriggerRequest open = OpenFunctionRequest{"Module7", "Func_SmsHelp"};
};

TEST_F(InstanceTest, EndpointIsPerProgramFolderInTheUsersRuntimeFolder) {
  std::string why;
  EXPECT_EQ(endpoint.socketPath.rfind(runtime.path().string() + "/vedra-", 0), 0u);
  EXPECT_NE(endpoint.socketPath, endpoint.lockPath);
  // The same folder however it is spelt, another folder elsewhere.
  std::filesystem::create_directories(programFolder.path() / "sub");
  const std::string spellings[] = {programFolder.path().string(),
                                   (programFolder.path() / "sub" / "..").string() + "/"};
  for (const std::string& s : spellings)
    EXPECT_EQ(InstanceEndpointFor(s, why)->socketPath, endpoint.socketPath) << s;
  EXPECT_NE(InstanceEndpointFor((programFolder.path() / "sub").string(), why)->socketPath,
            endpoint.socketPath);

  // A runtime folder others may write is not used.
  ::chmod(runtime.path().c_str(), 0777);
  auto fallback = InstanceEndpointFor(programFolder.folder(), why);
  ::chmod(runtime.path().c_str(), 0700);
  ASSERT_TRUE(fallback) << why;
  EXPECT_EQ(fallback->socketPath.rfind("/tmp/vedra-" + std::to_string(::getuid()) + "/", 0), 0u);
}

TEST_F(InstanceTest, PlainStartWithoutInstanceBecomesTheClientAndHoldsTheLock) {
  InstanceClaim claim = ClaimInstance(endpoint, show);
  ASSERT_EQ(claim.kind, InstanceClaim::Kind::Primary) << claim.message;
  ASSERT_TRUE(claim.lock && claim.lock->locked());
  // A start in between waits for the lock rather than deciding on its own.
  InstanceTimeouts impatient;
  impatient.lock = 50ms;
  InstanceClaim second = ClaimInstance(endpoint, show, impatient);
  EXPECT_EQ(second.kind, InstanceClaim::Kind::Failed);
  EXPECT_NE(second.message.find("still starting"), std::string::npos);
  claim.lock->Release();
  EXPECT_TRUE(InstanceLock(endpoint.lockPath, 0ms).locked());
}

TEST_F(InstanceTest, OpenWithoutInstanceFailsWithTheReason) {
  InstanceClaim claim = ClaimInstance(endpoint, open);
  EXPECT_EQ(claim.kind, InstanceClaim::Kind::Failed);
  EXPECT_NE(claim.exitCode, 0);
  EXPECT_EQ(claim.message, "no running Vedra for this program folder");
  EXPECT_EQ(claim.lock, nullptr);
}

TEST_F(InstanceTest, StaleSocketFileOfADeadClientDoesNotCount) {
  { ScriptedListener dead(endpoint.socketPath, {}); }  // bound, then gone; the file stays
  ASSERT_TRUE(std::filesystem::exists(endpoint.socketPath));
  EXPECT_EQ(SendToInstance(endpoint.socketPath, show, 1s).kind, InstanceReply::Kind::NoInstance);
  EXPECT_EQ(ClaimInstance(endpoint, show).kind, InstanceClaim::Kind::Primary);
}

TEST_F(InstanceTest, AnswersOfTheRunningClient) {
  struct Case {
    std::optional<std::string> reply;
    InstanceClaim::Kind kind;
    const char* message;
  } cases[] = {
      {"ok\n", InstanceClaim::Kind::Forwarded, ""},
      {"error\tmodule Module7 is not loaded\n", InstanceClaim::Kind::Failed,
       "module Module7 is not loaded"},
      {"yes please\n", InstanceClaim::Kind::Failed, "the running Vedra does not answer"},
      {std::string(10000, 'x'), InstanceClaim::Kind::Failed, "the running Vedra does not answer"},
  };
  for (const Case& c : cases) {
    ScriptedListener running(endpoint.socketPath, {c.reply});
    ASSERT_TRUE(running.bound());
    InstanceClaim claim = ClaimInstance(endpoint, open);
    EXPECT_EQ(claim.kind, c.kind) << claim.message;
    EXPECT_EQ(claim.message, c.message);
    EXPECT_EQ(claim.exitCode == 0, c.kind == InstanceClaim::Kind::Forwarded);
  }
}

TEST_F(InstanceTest, ClientThatIsGoingAwayIsWaitedForNotTakenForARunningOne) {
  // First "closing", then a connection dropped unanswered (its loop has ended), then gone.
  ScriptedListener closing(endpoint.socketPath, {"closing\n", std::nullopt}, true);
  ASSERT_TRUE(closing.bound());
  InstanceClaim claim = ClaimInstance(endpoint, show);
  EXPECT_EQ(claim.kind, InstanceClaim::Kind::Primary) << claim.message;
  closing.Stop();
  EXPECT_EQ(closing.requests, (std::vector<std::string>{"show", "show"}));
}

TEST_F(InstanceTest, ClientThatNeverAnswersIsGivenUpOn) {
  ScriptedListener silent(endpoint.socketPath, {"closing\n", "closing\n", "closing\n"});
  InstanceTimeouts t;
  t.goingAway = 0ms;
  InstanceClaim claim = ClaimInstance(endpoint, show, t);
  EXPECT_EQ(claim.kind, InstanceClaim::Kind::Failed);
  EXPECT_NE(claim.message.find("still closing"), std::string::npos);
}

}  // namespace
