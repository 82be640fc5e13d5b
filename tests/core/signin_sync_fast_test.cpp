// The first login's copy with several requests in flight and larger pages: the local store must
// end exactly as the plain sequence (one request at a time, pages of 20) leaves it, row for row;
// every request must be one the plain client makes, envelope and all; a gateway that caps its
// pages, serves one connection at a time, fails a page or lies about its totals must still give
// the whole copy or one marked incomplete, never a record twice or a hole passed off as whole;
// and a stop must take effect within a request.
#include "signin_fixture.h"
#if __has_include("gateway_simulator.h")

#include <atomic>
#include <cstdio>
#include <set>
#include <thread>

#include "gateway/command_codes.h"
#include "list_faults.h"
#include "platform/codec.h"

using namespace vedra;
using namespace signintest;

namespace {

constexpr const char* kHuge = "9223372036854775807";

std::tm FixedTime() {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 13;
  t.tm_hour = 8;
  return t;
}

class SigninSyncFast : public SigninFixture {
 protected:
  struct Run {
    std::string copy;  // groups and contacts as the store gives them back
    bool complete = false, fellBack = false;
    std::size_t requests = 0;
    SyncProgress progress;
  };

  // One whole copy into an empty local store.
  Run Copy(int connections, int pageSize = kSyncFastPageSize) {
    ClearLocal();
    sim->ClearRequests();
    globals.setvalue(gv::kIsdn, kDemo);
    gateway->SetClock(FixedTime);
    TB::Options options;
    options.startDelay = 0ms;
    options.connections = connections;
    options.pageSize = pageSize;
    options.notifyFinished = [this] { ++notified; };
    auto tb =
        std::make_unique<TB>(*gateway, *store, SyncAccount{kDemo, kDemoPassword, ""}, options);
    tb->Start();
    const bool ended = sink.PumpUntil([&] { return tb->Finished(); });
    EXPECT_TRUE(ended) << "still copying after " << sim->Requests().size() << " requests";
    if (!ended) {
      tb->RequestStop();
      SetNotificationSink(nullptr);
      sink.DropQueued();
    }
    Run run;
    run.complete = tb->CopyComplete();
    run.fellBack = tb->FellBack();
    run.progress = tb->Progress();
    tb.reset();
    if (!ended) SetNotificationSink(&sink);
    run.requests = sim->Requests().size();
    std::string groups, contacts;
    store->QueryGroup(kDemo, "", "", groups);
    store->QueryContact(kDemo, "", "", "", contacts);
    run.copy = groups + "\n" + contacts;
    return run;
  }
  void ClearLocal() {
    std::string reply;
    store->DeleteUser(kDemo, reply);
    store->DeleteGroup(kDemo, "", reply);
    store->DeleteContact(kDemo, "", "", "", reply);
  }
  // Every request of the last copy is one the plain client makes: a listed operation with the
  // fields it sends, its request line byte for byte as the client builds it for them, and a
  // serial of its own.
  void ExpectOnlyPlainRequests() {
    std::set<unsigned long> serials;
    for (const gwsim::ReceivedRequest& r : sim->Requests()) {
      SCOPED_TRACE(r.requestLine.substr(0, 30));
      EXPECT_TRUE(serials.insert(r.serial).second) << "serial " << r.serial << " twice";
      std::string data;
      for (std::size_t i = 0; i < r.fields.size(); ++i) data += (i ? "|" : "") + r.fields[i];
      char code[16];
      std::snprintf(code, sizeof code, "%08X", r.command);
      EXPECT_EQ(r.requestLine, std::string("GET /webcgi?") + code + ":" + std::to_string(r.serial) +
                                   ":" + gateway->BuildPayload(data) + " HTTP/1.1\r\n\r\n");
      if (r.command == cmd::kFetchUserInfo) {
        EXPECT_EQ(r.fields, std::vector<std::string>{kDemo});
      } else if (r.command == cmd::kListGroups) {
        ASSERT_EQ(r.fields.size(), 4u);
        EXPECT_EQ(r.fields[2], kDemo);
        EXPECT_EQ(r.fields[3], "");
      } else {
        ASSERT_EQ(r.command, cmd::kListContacts);
        ASSERT_EQ(r.fields.size(), 8u);
        EXPECT_EQ(r.fields[3], kDemo);
        for (std::size_t i : {4u, 5u, 6u, 7u}) EXPECT_EQ(r.fields[i], "");
      }
    }
  }
  // Groups of 0, 1, 20, 21 and 1,000 contacts (the first five of bulk:6:1000, cut down), and
  // one of 45.
  void MixedGroups() {
    const auto ids = sim->Sql(
        "SELECT group_id FROM contact_groups WHERE owner_isdn = '13800138000' ORDER BY group_id");
    ASSERT_EQ(ids.size(), 6u);
    const int keep[] = {0, 1, 20, 21, 1000, 45};
    for (std::size_t i = 0; i < ids.size(); ++i)
      sim->Sql("DELETE FROM contacts WHERE group_id = " + ids[i][0] +
               " AND record_sn NOT IN (SELECT record_sn FROM contacts WHERE group_id = " +
               ids[i][0] + " ORDER BY record_sn LIMIT " + std::to_string(keep[i]) + ")");
  }
  long long ServerContacts() {
    return ServerCount("SELECT count(*) FROM contacts WHERE owner_isdn = '13800138000'");
  }
  void ExpectWholeOrMarkedIncomplete(int pageSize);

  std::atomic<int> notified{0};
};

TEST_F(SigninSyncFast, TheCopyEqualsThePlainSequencesRowForRow) {
  struct Case {
    const char* seed;
    bool mixed;
  };
  const Case seeds[] = {{"bulk:6:1000", true}, {"bulk:45:3", false}, {"demo", false}};
  struct Setting {
    int connections, pageSize;
  };
  const Setting settings[] = {{4, kSyncFastPageSize}, {4, 40}, {2, 20}, {8, 100}};
  for (const Case& c : seeds) {
    SCOPED_TRACE(c.seed);
    StartServer(c.seed);
    if (c.mixed) MixedGroups();
    const Run plain = Copy(1);
    ASSERT_TRUE(plain.complete);
    ASSERT_FALSE(plain.fellBack);
    EXPECT_EQ(plain.progress.stored, ServerContacts());
    for (const Setting& s : settings) {
      SCOPED_TRACE(std::to_string(s.connections) + " connections, pages of " +
                   std::to_string(s.pageSize));
      const Run fast = Copy(s.connections, s.pageSize);
      // (A loaded machine may let a reply miss its 2 s and end the fast reading: the copy is
      // the same all the same.)
      EXPECT_TRUE(fast.complete);
      EXPECT_TRUE(fast.copy == plain.copy) << "the copy differs from the plain sequence's";
      EXPECT_EQ(fast.progress.stored, ServerContacts());
      EXPECT_EQ(fast.progress.total, ServerContacts());
      if (s.pageSize > 20) EXPECT_LT(fast.requests, plain.requests);
      ExpectOnlyPlainRequests();
    }
    EXPECT_EQ(notified.exchange(0), 5);
    TearDown();
    std::filesystem::remove_all(home.path());
  }
}

// Gateways that do not cope with what the fast reading asks, or whose lists lie: the copy is
// the whole one (equal to the honest plain sequence's) or is marked incomplete (the notice);
// no record is stored twice; the requests stay bounded.
void SigninSyncFast::ExpectWholeOrMarkedIncomplete(int pageSize) {
  struct Case {
    const char* what;
    std::string fault;  // the simulator's --list-fault form
    int maxPageSize = 0;
    gwsim::SerialConnections serial = gwsim::SerialConnections::Off;
    bool whole;    // the copy must come whole
    int fallBack;  // ... through the plain sequence (1), without it (0), either (-1)
  };
  using SC = gwsim::SerialConnections;
  const Case cases[] = {
      {"pages capped at 20", "", 20, SC::Off, true, 0},
      {"pages capped at 30", "", 30, SC::Off, true, 0},
      {"one connection at a time, the next waits", "", 0, SC::Wait, true, 0},
      // Whole or told: the simulator refuses a connection that comes within 20 ms of the last
      // one's end while its thread still closes that one, which a loaded machine makes happen
      // to the plain sequence too (a page refused ends its list there).
      {"a second connection refused", "", 0, SC::Refuse, false, -1},
      {"capped at 20 and one connection at a time", "", 20, SC::Wait, true, 0},
      {"a contacts page refused mid-list", "contacts,refuse=2:00000096", 0, SC::Off, false, 1},
      {"a groups page without reply", "groups,drop=2", 0, SC::Off, false, 1},
      {"totals past the lists", std::string("total=") + kHuge, 0, SC::Off, false, 0},
      {"totals short of the lists", "total=3", 0, SC::Off, false, 0},
      {"negative totals", "total=-5", 0, SC::Off, false, 0},
      {"every page is page 1", "repeat", 0, SC::Off, false, 0},
      {"a first page cut short", "contacts,short=1:5", 0, SC::Off, false, 0},
      {"contacts totals that are no number", "contacts,total=many", 0, SC::Off, false, 1},
  };
  // 21 groups (two pages of 20), 45 contacts each (three pages of 20); the record times fixed,
  // so that every server of these holds the same lists.
  const std::string seed = "bulk:21:45";
  const auto sameTimes = [this] {
    sim->Sql("UPDATE contacts SET record_time = '2026-12-13 08:00:00'");
    sim->Sql("UPDATE contact_groups SET record_time = '2026-12-13 08:00:00'");
  };
  // The whole copy, by the plain sequence from an honest gateway.
  StartServer(seed);
  sameTimes();
  const Run honest = Copy(1);
  ASSERT_TRUE(honest.complete);
  notified = 0;
  TearDown();
  std::filesystem::remove_all(home.path());
  // Each server once, and the faults on it, each read fast.
  for (std::size_t first = 0; first < std::size(cases);) {
    std::size_t end = first;
    while (end < std::size(cases) && cases[end].maxPageSize == cases[first].maxPageSize &&
           cases[end].serial == cases[first].serial)
      ++end;
    StartServer(seed, [&](gwsim::Options& o) {
      o.maxPageSize = cases[first].maxPageSize;
      o.serialConnections = cases[first].serial;
    });
    sameTimes();
    for (std::size_t i = first; i < end; ++i) {
      const Case& c = cases[i];
      sim->SetListFault(c.fault.empty() ? gwsim::ListFault{} : *gwsim::ParseListFault(c.fault));
      {
        SCOPED_TRACE(std::string(c.what) + ", pages of " + std::to_string(pageSize));
        const Run fast = Copy(4, pageSize);
        if (c.whole) {
          EXPECT_TRUE(fast.complete);
          if (c.fallBack >= 0) EXPECT_EQ(fast.fellBack, c.fallBack == 1);
        }
        // A copy taken as whole is the whole; one that is not is told (the notice).
        if (fast.complete) EXPECT_TRUE(fast.copy == honest.copy) << "a hole or a change untold";
        std::string reply;
        store->QueryContact(kDemo, "", "", "", reply);
        std::set<std::string> serials;
        const std::vector<Record> contacts = QueryRecords(reply).value();
        for (const Record& r : contacts) serials.insert(r.at(0));
        EXPECT_EQ(serials.size(), contacts.size()) << "a contact stored twice";
        // The plain sequence's requests, the fast reading's own and what it asked ahead.
        EXPECT_LE(fast.requests, 2 * honest.requests + 300);
      }
    }
    EXPECT_EQ(notified.exchange(0), static_cast<int>(end - first));
    TearDown();
    std::filesystem::remove_all(home.path());
    first = end;
  }
}

// Pages of 40 end mid-list (45 contacts a group); pages of 100 hold a whole group.
TEST_F(SigninSyncFast, AGatewayThatDoesNotCopeGivesTheWholeCopyOrOneMarkedIncomplete40) {
  ExpectWholeOrMarkedIncomplete(40);
}

TEST_F(SigninSyncFast, AGatewayThatDoesNotCopeGivesTheWholeCopyOrOneMarkedIncomplete100) {
  ExpectWholeOrMarkedIncomplete(100);
}

// A stop during the copy: the requests under way end (each within the server's delay), none
// follows, nothing more is stored, and every group holds whole pages only.
TEST_F(SigninSyncFast, AStopDuringTheCopyEndsItWithinARequest) {
  StartServer("bulk:30:100");
  sim->SetFault(gwsim::Fault::Delay, 150);
  globals.setvalue(gv::kIsdn, kDemo);
  TB::Options options;
  options.startDelay = 0ms;
  options.connections = 4;
  options.notifyFinished = [this] { ++notified; };
  auto tb = std::make_unique<TB>(*gateway, *store, SyncAccount{kDemo, kDemoPassword, ""}, options);
  tb->Start();
  ASSERT_TRUE(sink.PumpUntil([&] { return tb->Progress().stored >= 200; }));
  const auto asked = std::chrono::steady_clock::now();
  tb->RequestStop();
  ASSERT_TRUE(sink.PumpUntil([&] { return tb->GatewayReleased(); }));
  const auto took = std::chrono::steady_clock::now() - asked;
  // One request's 150 ms and what a loaded machine adds; the whole copy would take seconds.
  EXPECT_LT(took, 1500ms);
  tb->WaitUntilStoreReleased();
  const std::size_t requests = sim->Requests().size();
  const std::size_t stored = LocalContacts(kDemo);
  EXPECT_LT(stored, 3000u);
  std::this_thread::sleep_for(300ms);  // time for a request that should not come
  EXPECT_EQ(sim->Requests().size(), requests);
  tb.reset();
  EXPECT_EQ(LocalContacts(kDemo), stored);
  EXPECT_EQ(notified.load(), 0);
  for (const auto& row :
       sim->Sql("SELECT group_id FROM contact_groups WHERE owner_isdn = '13800138000'")) {
    std::string reply;
    store->QueryContact(kDemo, row[0], "", "", reply);
    EXPECT_EQ(QueryRecords(reply).value().size() % 20, 0u) << "a page stored in part";
  }
}

// Lanes: requests of threads that hold one run beside each other, each on its own connection,
// and every request still draws a serial of its own.
TEST_F(SigninSyncFast, LanesRunRequestsBesideEachOtherWithSerialsOfTheirOwn) {
  StartServer("demo");
  sim->SetFault(gwsim::Fault::Delay, 400);
  globals.setvalue(gv::kIsdn, kDemo);
  std::atomic<int> done{0};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i)
    threads.emplace_back([&] {
      TFrameTcpSmsGw::Lane lane(*gateway);
      if (gateway->FetchUserInfo(kDemo).starts_with("00000000|")) ++done;
    });
  ASSERT_TRUE(sink.PumpUntil([&] { return done.load() == 3; }));
  const auto took = std::chrono::steady_clock::now() - start;
  for (std::thread& t : threads) t.join();
  EXPECT_LT(took, 1000ms) << "three requests of 400 ms one after the other";
  sim->SetFault(gwsim::Fault::None);
  EXPECT_TRUE(gateway->FetchUserInfo(kDemo).starts_with("00000000|"));  // no lane: as before
  std::multiset<unsigned long> serials;
  for (const auto& r : sim->Requests()) serials.insert(r.serial);
  EXPECT_EQ(serials, (std::multiset<unsigned long>{1, 2, 3, 4}));
  EXPECT_EQ(globals.getvalue(gv::kSerial), "4");
}

TEST(SyncProgressText, ShowsWhatIsStoredAgainstTheTotal) {
  struct Case {
    SyncProgress progress;
    const char* text;
  };
  const Case cases[] = {
      {{0, std::nullopt}, "正在加载数据..."},
      {{0, 10000}, "正在加载数据... 0 / 10,000"},
      {{3200, 10000}, "正在加载数据... 3,200 / 10,000"},
      {{120, std::nullopt}, "正在加载数据... 120"},
      {{100000, 100000}, "正在加载数据... 100,000 / 100,000"},
      // A total that lied: never fewer than what is stored.
      {{1234567, 5}, "正在加载数据... 1,234,567 / 1,234,567"},
  };
  for (const Case& c : cases) EXPECT_EQ(FromGbk(LoadingText(c.progress)), c.text);
}

TEST(SyncProgressBar, FillsWithWhatIsStoredOnceTheTotalIsKnown) {
  const std::pair<SyncProgress, std::optional<int>> cases[] = {
      {{0, std::nullopt}, std::nullopt},
      {{120, std::nullopt}, std::nullopt},
      {{0, 0}, std::nullopt},  // an empty list: nothing to show a share of
      {{0, 10000}, 0},
      {{3200, 10000}, 320},
      {{9999, 10000}, 999},
      {{200000, 200000}, 1000},
      {{1234567, 5}, 1000},  // a total that lied: full, never beyond
  };
  for (const auto& [progress, permille] : cases)
    EXPECT_EQ(LoadingPermille(progress), permille) << progress.stored;
}

TEST(SyncConnectionsSetting, TakesOneToEightAndOtherwiseTheDefault) {
  const std::pair<const char*, int> cases[] = {
      {"", kSyncConnectionsDefault},
      {"1", 1},
      {"8", 8},
      {" 2 ", 2},
      {"9", kSyncConnectionsDefault},
      {"0", kSyncConnectionsDefault},
      {"-1", kSyncConnectionsDefault},
      {"4x", kSyncConnectionsDefault},
      {"99999999999", kSyncConnectionsDefault},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(SyncConnectionsSetting(text), value) << text;
}

}  // namespace
#endif
