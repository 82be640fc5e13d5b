// The server synchroniser on its own thread against the simulator: paging, the records it
// skips, a gateway that goes away, and stopping it while it runs.
#include "signin_fixture.h"
#if __has_include("gateway_simulator.h")

#include <atomic>
#include <future>

#include "platform/codec.h"

using namespace vedra;
using namespace signintest;

namespace {

class SigninSync : public SigninFixture {
 protected:
  // A synchroniser for the demo number whose end is counted instead of told to a window.
  std::unique_ptr<TB> Synchroniser(int transportFailureLimit = 3) {
    globals.setvalue(gv::kIsdn, kDemo);  // the gateway client signs with the signed-in number
    TB::Options options;
    options.startDelay = 0ms;
    options.transportFailureLimit = transportFailureLimit;
    options.notifyFinished = [this] { ++notified; };
    return std::make_unique<TB>(*gateway, *store, SyncAccount{kDemo, kDemoPassword, ""}, options);
  }
  // Handles the window's notifications (each request's icon) until the worker is done.
  void FinishOnTheWindowsThread(std::unique_ptr<TB>& tb) {
    ASSERT_TRUE(sink.PumpUntil([&] { return tb->GatewayReleased(); }));
    tb.reset();
  }
  void RunToEnd() {
    auto tb = Synchroniser();
    tb->Start();
    FinishOnTheWindowsThread(tb);
  }
  long long ServerContacts() {
    return ServerCount("SELECT count(*) FROM contacts WHERE owner_isdn = '13800138000'");
  }
  long long ServerGroups() {
    return ServerCount("SELECT count(*) FROM contact_groups WHERE owner_isdn = '13800138000'");
  }
  // The pages asked for: "page/size" of each request of the operation.
  std::vector<std::string> Pages(const std::string& operation) {
    std::vector<std::string> pages;
    for (const auto& r : OfOperation(Logged(), operation))
      pages.push_back(r.fields.at(0) + "/" + r.fields.at(1));
    return pages;
  }

  std::atomic<int> notified{0};
};

TEST_F(SigninSync, PagesOfTwentyAsTheTotalsSay) {
  struct Case {
    const char* seed;
    std::vector<std::string> groupPages, contactPages;
  };
  // 19 contacts: one page; 20: pages 1 and 2 (the second empty); 40 groups: pages 1 to 3.
  const Case cases[] = {
      {"bulk:1:19", {"1/1", "1/20"}, {"1/1", "1/20"}},
      {"bulk:1:20", {"1/1", "1/20"}, {"1/1", "1/20", "2/20"}},
      {"bulk:1:45", {"1/1", "1/20"}, {"1/1", "1/20", "2/20", "3/20"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    StartServer(c.seed);
    RunToEnd();
    EXPECT_EQ(notified.exchange(0), 1);
    EXPECT_EQ(Pages("ListGroups"), c.groupPages);
    EXPECT_EQ(Pages("ListContacts"), c.contactPages);
    EXPECT_EQ(static_cast<long long>(LocalContacts(kDemo)), ServerContacts());
    EXPECT_EQ(LocalUsers(kDemo).size(), 1u);
    TearDown();
    std::filesystem::remove_all(home.path());
  }
}

TEST_F(SigninSync, FortyGroupsAreReadInThreePages) {
  StartServer("bulk:40:1");
  RunToEnd();
  EXPECT_EQ(Pages("ListGroups"), (std::vector<std::string>{"1/1", "1/20", "2/20", "3/20"}));
  EXPECT_EQ(LocalGroups(kDemo), 40u);
  EXPECT_EQ(LocalContacts(kDemo), 40u);
}

TEST_F(SigninSync, AGroupThatDoesNotSplitIntoFiveColumnsIsSkippedWithItsContacts) {
  StartServer("demo");
  const std::string id = sim->Sql(
      "SELECT group_id FROM contact_groups WHERE owner_isdn = '13800138000' "
      "ORDER BY group_id LIMIT 1")[0][0];
  const long long inGroup = ServerCount("SELECT count(*) FROM contacts WHERE group_id = " + id);
  ASSERT_GT(inGroup, 0);
  sim->Sql("UPDATE contact_groups SET group_name = 'a#b' WHERE group_id = " + id);
  RunToEnd();
  EXPECT_EQ(static_cast<long long>(LocalGroups(kDemo)), ServerGroups() - 1);
  EXPECT_EQ(static_cast<long long>(LocalContacts(kDemo)), ServerContacts() - inGroup);
}

TEST_F(SigninSync, EndsAndStillNotifiesWhenTheServerHasNothingOrIsGone) {
  struct Case {
    const char* what;
    bool noGroups;
    bool gone;
    std::size_t users;
  };
  const Case cases[] = {
      {"no groups: the user record alone", true, false, 1},
      {"gateway gone after the login check: nothing stored", false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartServer("demo");
    if (c.noGroups) sim->Sql("DELETE FROM contacts; DELETE FROM contact_groups;");
    if (c.gone) sim->SetFault(gwsim::Fault::CloseWithoutReply);
    RunToEnd();
    EXPECT_EQ(notified.exchange(0), 1);
    EXPECT_EQ(LocalUsers(kDemo).size(), c.users);
    EXPECT_EQ(LocalGroups(kDemo), 0u);
    TearDown();
    std::filesystem::remove_all(home.path());
  }
}

TEST_F(SigninSync, AGatewayThatStopsAnsweringMidwayIsGivenUpAndTheEndStillArrives) {
  StartServer("bulk:30:5");
  sim->SetFault(gwsim::Fault::Delay, 5);  // slow enough for the switch below to come mid-way
  auto tb = Synchroniser();
  tb->Start();
  std::size_t atFault = 0;
  ASSERT_TRUE(sink.PumpUntil([&] { return tb->Finished() || sim->Requests().size() >= 10; }));
  sim->SetFault(gwsim::Fault::CloseWithoutReply);
  atFault = sim->Requests().size();
  FinishOnTheWindowsThread(tb);
  EXPECT_EQ(notified.load(), 1);
  // Three failures in a row, and the one that may have been on its way when the fault came.
  EXPECT_LE(sim->Requests().size(), atFault + 4);
  EXPECT_LT(LocalContacts(kDemo), 150u);
}

TEST_F(SigninSync, StoppedMidwayReleasesTheStoreAndSendsNoEnd) {
  StartServer("bulk:100:100");
  auto tb = Synchroniser();
  tb->Start();
  ASSERT_TRUE(sink.PumpUntil([&] { return tb->Finished() || sim->Requests().size() >= 30; }));
  tb->RequestStop();
  tb->WaitUntilStoreReleased();  // the worker may be waiting for this thread: not needed here
  const std::size_t stored = LocalContacts(kDemo);  // the main thread's turn now
  EXPECT_LT(stored, 10000u);
  FinishOnTheWindowsThread(tb);
  EXPECT_EQ(LocalContacts(kDemo), stored);
  EXPECT_EQ(notified.load(), 0);
}

TEST_F(SigninSync, TheWindowCanWaitForTheStoreWhileTheSynchroniserWaitsForTheWindow) {
  StartServer("demo");
  globals.setvalue(gv::kIsdn, kDemo);
  // The real final notification: queued for this thread like every icon notification.
  auto tb = std::make_unique<TB>(*gateway, *store, SyncAccount{kDemo, kDemoPassword, ""},
                                 TB::Options{0ms, {}, 3});
  tb->Start();
  ASSERT_TRUE(sink.PumpUntil([&] { return tb->GatewayReleased(); }));
  tb->WaitUntilStoreReleased();
  EXPECT_EQ(static_cast<long long>(LocalContacts(kDemo)), ServerContacts());
  // The window goes away: the queued notification is dropped and the worker can be joined.
  SetNotificationSink(nullptr);
  sink.DropQueued();
  tb.reset();
}

TEST_F(SigninSync, APageOfContactsIsStoredWholeOrNotAtAll) {
  StartServer("demo");
  const std::vector<std::string> good(14, "x");
  std::vector<std::string> good2 = good;
  good2[2] = kDemo;
  std::vector<std::string> shortRecord(13, "y");
  std::string reply;
  store->InsertContacts({good2, shortRecord}, reply);
  EXPECT_EQ(vedra::FromGbk(reply), "参数错误");
  EXPECT_EQ(LocalContacts(kDemo), 0u);
  store->InsertContacts({good2, good2}, reply);
  EXPECT_EQ(reply, "00000000");
  EXPECT_EQ(LocalContacts(kDemo), 2u);
}

}  // namespace
#endif
