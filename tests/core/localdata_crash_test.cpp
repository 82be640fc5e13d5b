// A program killed in the middle of a long series of inserts leaves a store that opens and holds
// every insert that had answered.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <set>

#include "localdata/store_fixture.h"
#include "platform/program_folder.h"

extern char** environ;
using namespace vedra;

namespace {

// Starts the inserter, kills it once `stopAfter` serials have come, and returns every serial it
// reported, those still in the pipe included.
std::vector<long> InsertUntilKilled(const std::string& folder, long first, int stopAfter) {
  const std::string helper = (ExecutablePath().parent_path() / "localdata_inserter").string();
  int out[2];
  if (::pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string firstText = std::to_string(first), count = "1000000";
  char* argv[] = {const_cast<char*>(helper.c_str()), const_cast<char*>(folder.c_str()),
                  firstText.data(), count.data(), nullptr};
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, helper.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    ADD_FAILURE() << "cannot start " << helper;
    return {};
  }
  std::vector<long> done;
  FILE* lines = ::fdopen(out[0], "r");
  char line[64];
  while (static_cast<int>(done.size()) < stopAfter && std::fgets(line, sizeof line, lines))
    done.push_back(std::stol(line));
  ::kill(pid, SIGKILL);  // while it is writing the next one
  int status = 0;
  ::waitpid(pid, &status, 0);
  while (std::fgets(line, sizeof line, lines)) done.push_back(std::stol(line));
  std::fclose(lines);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the inserter ended before it was killed";
  return done;
}

}  // namespace

TEST_F(LocalStoreTest, AKilledProgramLeavesEveryCompletedInsert) {
  AddGroup("g1", "13800000000", "家人");
  store.reset();
  std::set<long> completed;
  std::set<long> underWay;  // one per round; each may or may not have been committed
  long next = 1;
  for (int stopAfter : {150, 400, 50}) {
    SCOPED_TRACE(stopAfter);
    const std::vector<long> done = InsertUntilKilled(home.folder(), next, stopAfter);
    ASSERT_GE(static_cast<int>(done.size()), stopAfter);
    completed.insert(done.begin(), done.end());
    // The insert under way when the signal came may or may not have been committed, in this
    // round and in every earlier one.
    underWay.insert(done.back() + 1);
    next = done.back() + 2;

    Reopen();
    std::set<long> stored;
    for (const auto& sn : Column(localop::kQueryContact, "13800000000|||", 0))
      stored.insert(std::stol(sn));
    for (const long sn : underWay) stored.erase(sn);
    EXPECT_EQ(stored, completed);
    EXPECT_EQ(Column(localop::kQueryGroup, "13800000000||", 0), Strings{"g1"});
    EXPECT_EQ(Op(localop::kQueryUser, "|||"),
              "00000000|1|-#-#-#-#-#-#-#-#-#-#-#-#-#-#-#-#-#-#-#-#-#-#-#-|");
    store.reset();
  }
}
