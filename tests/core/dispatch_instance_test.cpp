// A second start meeting the running client: the endpoint's name, the lock, and the answers a
// start gets from a scripted listener on the socket.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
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

  // The lock is in the program folder, whichever folder holds the socket.
  EXPECT_EQ(endpoint.lockPath, programFolder.path().string() + "/.vedra-instance.lock");
  EXPECT_EQ(endpoint.note, "");

  // A runtime folder others may write is not used.
  TempFolder shared;
  ::chmod(runtime.path().c_str(), 0777);
  auto fallback = InstanceEndpointFor(programFolder.folder(), why, shared.path().string());
  ::chmod(runtime.path().c_str(), 0700);
  ASSERT_TRUE(fallback) << why;
  EXPECT_EQ(fallback->socketPath.rfind(
                shared.path().string() + "/vedra-" + std::to_string(::getuid()) + "/", 0),
            0u);
  EXPECT_EQ(fallback->lockPath, endpoint.lockPath);
}

// Another account prepares the shared folder of the socket before the user's first start. The
// folder is refused whatever was planted, the socket goes into a folder of the program's own,
// and a second start still finds the first.
TEST_F(InstanceTest, PlantedSocketFolderIsRefusedAndTheSecondStartStillFindsTheFirst) {
  unsetenv("XDG_RUNTIME_DIR");
  const std::string uid = std::to_string(::getuid());
  struct Case {
    const char* name;
    // False when it cannot be planted by this user.
    std::function<bool(const std::filesystem::path& planted, const TempFolder& mine)> plant;
    const char* note;  // part of the warning; empty: the shared folder is used
  } cases[] = {
      {"missing: made with mode 0700", [](const auto&, const auto&) { return true; }, ""},
      {"a folder of ours with mode 0700",
       [](const auto& p, const auto&) { return ::mkdir(p.c_str(), 0700) == 0; }, ""},
      {"mode 0777",
       [](const auto& p, const auto&) {
         return ::mkdir(p.c_str(), 0700) == 0 && ::chmod(p.c_str(), 0777) == 0;
       },
       "has mode 0777, not 0700"},
      {"mode 0755",
       [](const auto& p, const auto&) {
         return ::mkdir(p.c_str(), 0700) == 0 && ::chmod(p.c_str(), 0755) == 0;
       },
       "has mode 0755, not 0700"},
      {"mode 1777, as /tmp",
       [](const auto& p, const auto&) {
         return ::mkdir(p.c_str(), 0700) == 0 && ::chmod(p.c_str(), 01777) == 0;
       },
       "has mode 1777, not 0700"},
      {"a link to a private folder of ours",
       [](const auto& p, const TempFolder& mine) {
         std::filesystem::create_symlink(mine.path(), p);
         return ::chmod(mine.path().c_str(), 0700) == 0;
       },
       "is a link"},
      {"a file", [](const auto& p, const auto&) { return bool(std::ofstream(p) << "x"); },
       "is not a folder"},
      {"another user's folder with mode 0700 (only root can make one)",
       [](const auto& p, const auto&) {
         return ::mkdir(p.c_str(), 0700) == 0 && ::chown(p.c_str(), 65534, 65534) == 0;
       },
       "belongs to another user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder shared, mine, folder;
    const std::filesystem::path planted = shared.path() / ("vedra-" + uid);
    if (!c.plant(planted, mine)) {
      std::printf("[ SKIPPED  ] %s: cannot be planted by this user\n", c.name);
      continue;
    }
    std::string why;
    const auto first = InstanceEndpointFor(folder.folder(), why, shared.path().string());
    ASSERT_TRUE(first) << why;
    EXPECT_EQ(first->lockPath, folder.path().string() + "/.vedra-instance.lock");
    const std::string note = c.note;
    const std::filesystem::path socketFolder = note.empty() ? planted : folder.path() / ".instance";
    EXPECT_EQ(std::filesystem::path(first->socketPath).parent_path(), socketFolder);
    EXPECT_NE(first->note.find(note), std::string::npos) << first->note;
    EXPECT_EQ(first->note.empty(), note.empty()) << first->note;
    struct stat st {};
    ASSERT_EQ(::lstat(socketFolder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    // The first start becomes the client and listens; a second start on the same folder reaches
    // it instead of becoming a second client.
    InstanceClaim primary = ClaimInstance(*first, show);
    ASSERT_EQ(primary.kind, InstanceClaim::Kind::Primary) << primary.message;
    ScriptedListener running(first->socketPath, {"ok\n"});
    ASSERT_TRUE(running.bound());
    primary.lock->Release();
    const auto second = InstanceEndpointFor(folder.folder(), why, shared.path().string());
    ASSERT_TRUE(second) << why;
    EXPECT_EQ(second->socketPath, first->socketPath);
    InstanceClaim claim = ClaimInstance(*second, show);
    EXPECT_EQ(claim.kind, InstanceClaim::Kind::Forwarded) << claim.message;
    running.Stop();
    EXPECT_EQ(running.requests, std::vector<std::string>{"show"});
  }
}

TEST_F(InstanceTest, NoPrivateFolderAnywhereIsSaid) {
  unsetenv("XDG_RUNTIME_DIR");
  TempFolder shared;
  const std::filesystem::path planted = shared.path() / ("vedra-" + std::to_string(::getuid()));
  ::mkdir(planted.c_str(), 0777);
  ::chmod(planted.c_str(), 0777);
  const std::filesystem::path own = programFolder.path() / ".instance";
  ::mkdir(own.c_str(), 0777);
  ::chmod(own.c_str(), 0777);
  std::string why;
  EXPECT_FALSE(InstanceEndpointFor(programFolder.folder(), why, shared.path().string()));
  EXPECT_NE(why.find(planted.string() + " has mode 0777"), std::string::npos) << why;
  EXPECT_NE(why.find(own.string() + " has mode 0777"), std::string::npos) << why;
}

TEST_F(InstanceTest, LockFileThatIsALinkOrNotOursIsNotUsed) {
  // A link planted at the lock's name is not followed, and the start says why it stops.
  TempFolder elsewhere;
  std::filesystem::create_symlink(elsewhere.path() / "target", endpoint.lockPath);
  InstanceClaim claim = ClaimInstance(endpoint, show);
  EXPECT_EQ(claim.kind, InstanceClaim::Kind::Failed);
  EXPECT_NE(claim.message.find("cannot use the instance lock"), std::string::npos) << claim.message;
  EXPECT_FALSE(std::filesystem::exists(elsewhere.path() / "target"));
  std::filesystem::remove(endpoint.lockPath);
  std::ofstream(endpoint.lockPath) << "";
  if (::chown(endpoint.lockPath.c_str(), 65534, 65534) == 0) {
    EXPECT_FALSE(InstanceLock(endpoint.lockPath, 0ms).locked());
  }
  std::filesystem::remove(endpoint.lockPath);
  EXPECT_TRUE(InstanceLock(endpoint.lockPath, 0ms).locked());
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
