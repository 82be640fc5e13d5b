// The server synchroniser on its own thread against the simulator: paging, the records it
// skips, a gateway that goes away, a gateway whose lists contradict themselves, and stopping it
// while it runs.
#include "signin_fixture.h"
#if __has_include("gateway_simulator.h")

#include <atomic>
#include <future>
#include <set>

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

  std::vector<Record> LocalContactRecords() {
    std::string reply;
    store->QueryContact(kDemo, "", "", "", reply);
    return QueryRecords(reply).value();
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

// The stop rules of one list, page by page: what each page brought, the pages asked for, and
// whether the list counts as read whole.
TEST(PagedList, EndsAtAFailedEmptyOrRepeatedPageAndCountsOnlyWhatArrived) {
  struct Page {
    bool succeeded;
    std::size_t records, taken;
  };
  struct Case {
    const char* what;
    long long claimed, limit;
    std::vector<Page> pages;  // the answers, in the order asked
    std::vector<long long> asked;
    bool complete;
  };
  constexpr long long kHuge = 9223372036854775807LL;
  const Case cases[] = {
      {"19: one page", 19, 1000, {{true, 19, 19}}, {1}, true},
      {"20: the second page empty", 20, 1000, {{true, 20, 20}, {true, 0, 0}}, {1, 2}, true},
      {"45: three pages",
       45,
       1000,
       {{true, 20, 20}, {true, 20, 20}, {true, 5, 5}},
       {1, 2, 3},
       true},
      {"none", 0, 1000, {{true, 0, 0}}, {1}, true},
      {"a page fails mid-list", 45, 1000, {{true, 20, 20}, {false, 0, 0}}, {1, 2}, false},
      {"a page repeats the one before", 45, 1000, {{true, 20, 20}, {true, 20, 0}}, {1, 2}, false},
      {"a page of malformed records only", 45, 1000, {{true, 20, 20}, {true, 3, 0}}, {1, 2}, false},
      {"some records seen before: the list goes on",
       45,
       1000,
       {{true, 20, 20}, {true, 20, 19}, {true, 5, 5}},
       {1, 2, 3},
       false},
      {"a total past the list: ends at the empty page",
       kHuge,
       1000,
       {{true, 20, 20}, {true, 5, 5}, {true, 0, 0}},
       {1, 2, 3},
       false},
      {"a total short of the list: the last planned page full",
       0,
       1000,
       {{true, 20, 20}},
       {1},
       false},
      {"a short page mid-list: read on to the planned end",
       45,
       1000,
       {{true, 5, 5}, {true, 20, 20}, {true, 5, 5}},
       {1, 2, 3},
       false},
      {"the limit cuts the plan",
       kHuge,
       50,
       {{true, 20, 20}, {true, 20, 20}, {true, 20, 20}},
       {1, 2, 3},
       false},
      {"no room at all", 45, 0, {}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PagedList list(c.claimed, c.limit);
    std::vector<long long> asked;
    while (const auto page = list.NextPage()) {
      ASSERT_LT(asked.size(), c.pages.size()) << "asked for page " << *page;
      const Page& answer = c.pages[asked.size()];
      asked.push_back(*page);
      list.Took(answer.succeeded, answer.records, answer.taken);
    }
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(list.Complete(), c.complete);
  }
}

// A gateway whose lists contradict themselves: whatever the totals and pages say, the
// synchroniser ends after a bounded number of requests, stores every contact and group once,
// still tells the window, and says whether the copy is whole. 22 groups of 25 contacts: two
// pages of groups, two pages of contacts per group.
TEST_F(SigninSync, ATotalOrAPageThatLiesCostsBoundedRequestsAndStoresEachRecordOnce) {
  struct Case {
    const char* what;
    std::string fault;  // the simulator's --list-fault form; empty: an honest gateway
    std::size_t requests, groups, contacts;
    bool complete;
  };
  const Case cases[] = {
      // 1 user, 1 count and 2 pages of groups, for each group 1 count and 2 pages of contacts.
      {"honest", "", 70, 22, 550, true},
      // Every list is read to its first empty page.
      {"total 2^63-1, pages honest", "total=9223372036854775807", 93, 22, 550, false},
      {"total 99999999, pages honest", "total=99999999", 93, 22, 550, false},
      // What sent about 1,900 ListGroups a second: a page fails, the next one is not asked.
      {"total 2^63-1, pages from 2 on refused", "total=9223372036854775807,refuse=2+", 64, 20, 400,
       false},
      {"total 2^63-1, pages from 2 on without reply", "total=9223372036854775807,drop=2+", 64, 20,
       400, false},
      // What stored one contact 27,006 times: page 2 brings nothing new and ends the list.
      {"every page is page 1", "repeat", 64, 20, 400, false},
      {"a contacts page refused mid-list", "contacts,refuse=2:00000096", 70, 22, 440, false},
      {"a groups page without reply mid-list", "groups,drop=2", 64, 20, 500, false},
      {"a short page while the total says more", "contacts,short=1:5", 70, 22, 220, false},
      // A negative total counts as none: one page, found full, so the list was not read whole.
      {"negative totals", "total=-5", 43, 20, 400, false},
      {"contacts totals that are no number: the groups' contacts skipped", "contacts,total=many",
       26, 22, 0, false},
      {"a groups total that is no number: nothing after the user record", "groups,total=12x", 2, 0,
       0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartServer("bulk:22:25");
    if (!c.fault.empty()) {
      const auto fault = gwsim::ParseListFault(c.fault);
      ASSERT_TRUE(fault) << c.fault;
      sim->SetListFault(*fault);
    }
    auto tb = Synchroniser();
    tb->Start();
    const bool ended = sink.PumpUntil([&] { return tb->Finished(); });
    EXPECT_TRUE(ended) << "still asking after " << Logged().size() << " requests";
    if (!ended) {  // the window goes away, which lets the worker go, and the rest is checked
      tb->RequestStop();
      SetNotificationSink(nullptr);
      sink.DropQueued();
    }
    EXPECT_EQ(tb->CopyComplete(), c.complete);
    tb.reset();
    EXPECT_EQ(notified.exchange(0), 1);
    EXPECT_EQ(Logged().size(), c.requests);
    EXPECT_EQ(LocalUsers(kDemo).size(), 1u);
    EXPECT_EQ(LocalGroups(kDemo), c.groups);
    const std::vector<Record> contacts = LocalContactRecords();
    EXPECT_EQ(contacts.size(), c.contacts);
    std::set<std::string> serials;
    for (const Record& r : contacts) serials.insert(r.at(0));
    EXPECT_EQ(serials.size(), contacts.size()) << "a contact stored twice";
    TearDown();
    std::filesystem::remove_all(home.path());
  }
}

// The user sees the panes and is told the copy is incomplete; the next login does not take
// that copy as current but copies again, and then says nothing.
TEST_F(SigninSync, AnIncompleteCopyIsShownWithANoticeAndCopiedAgainAtTheNextLogin) {
  StartServer("bulk:22:25");
  sim->SetListFault(*gwsim::ParseListFault("total=9223372036854775807,refuse=2+"));
  SignIn(kDemo, kDemoPassword);
  ASSERT_TRUE(controller->PanesShown());
  ASSERT_EQ(window.notices.size(), 1u);
  EXPECT_EQ(FromGbk(window.notices[0]), "联系人未能全部下载，请稍后重新登录");
  EXPECT_LE(Logged().size(), 70u);  // with Login
  EXPECT_EQ(LocalContacts(kDemo), 400u);

  sim->SetListFault({});
  ClearLog();
  NewController();
  SignIn(kDemo, kDemoPassword);
  ASSERT_TRUE(controller->PanesShown());
  EXPECT_TRUE(window.notices.empty());
  EXPECT_EQ(OfOperation(Logged(), "FetchUserInfo").size(), 1u) << "the copy was taken as current";
  EXPECT_EQ(LocalContacts(kDemo), 550u);
  EXPECT_EQ(LocalGroups(kDemo), 22u);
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
