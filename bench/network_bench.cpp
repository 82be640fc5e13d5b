// A first login's synchronisation over a slow link: the simulator behind the delay proxy, 25 ms
// each way (a 50 ms round trip), every connection's set-up a round trip too.
//  - the real synchroniser (requests, parsing, store writes) against the simulator, with the
//    connections a login uses by default (kSyncConnectionsDefault);
//  - its baseline: the same requests as the plain sequence makes them (pages of 20, one request
//    at a time, each on its own connection), without store writes. The ratio between the two is
//    the synchroniser's gain over that sequence;
//  - the synchroniser set to one connection (the plain sequence, store writes included);
//  - the real synchroniser against a gateway that caps its pages at 20 records and serves one
//    connection at a time (the next waits): it must copy everything, and not take longer than
//    the plain sequence.
// Each prints its request count; every copy must be complete and equal, row for row, to the
// one the plain sequence made. The seed is bulk:20:50 (1,000 contacts in 20 groups) so that a
// run takes seconds; VEDRA_BENCH_NETWORK_SEED chooses another (bulk:20:500 for the 10,000 of a
// large address book; bulk:G:C only), VEDRA_BENCH_NETWORK_DELAY_MS the one-way delay and
// VEDRA_BENCH_NETWORK_SETUP_MS the connection set-up's cost (default a round trip);
// VEDRA_BENCH_NETWORK_CONNECTIONS and VEDRA_BENCH_NETWORK_PAGE_SIZE the chosen run's settings;
// VEDRA_BENCH_NETWORK_UNCHECKED=1 skips the plain sequence's reference copy (see below).
#if __has_include("gateway_simulator.h") && __has_include("delay_proxy.h")

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/global_var.h"
#include "bench_ratio.h"
#include "delay_proxy.h"
#include "gateway/reply_format.h"
#include "gateway/tcp_sms_gw.h"
#include "gateway_simulator.h"
#include "localdata/local_store.h"
#include "localdata/query_records.h"
#include "localdata/split.h"
#include "signin/server_sync.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* kNumber = "13800138000";
constexpr const char* kSync = "first login synchronisation over a 50 ms round trip";
constexpr const char* kCapped =
    "first login synchronisation over a 50 ms round trip, pages capped at 20, one connection";
constexpr const char* kSequence =
    "first login synchronisation over a 50 ms round trip, the synchroniser set to one connection";

std::string Seed() {
  const char* seed = std::getenv("VEDRA_BENCH_NETWORK_SEED");
  return seed && *seed ? seed : "bulk:20:50";
}

// G * C of "bulk:G:C".
long long ContactsOf(const std::string& seed) {
  const auto a = seed.find(':'), b = seed.rfind(':');
  if (!seed.starts_with("bulk:") || a == b) throw std::invalid_argument("wants bulk:G:C: " + seed);
  return std::stoll(seed.substr(a + 1, b - a - 1)) * std::stoll(seed.substr(b + 1));
}

std::chrono::milliseconds Delay() {
  const char* ms = std::getenv("VEDRA_BENCH_NETWORK_DELAY_MS");
  return std::chrono::milliseconds(ms && *ms ? std::atoi(ms) : 25);
}

// The set-up's round trip; unset: twice the delay, as TCP's handshake costs.
std::optional<std::chrono::milliseconds> SetupCost() {
  const char* ms = std::getenv("VEDRA_BENCH_NETWORK_SETUP_MS");
  if (!ms || !*ms) return std::nullopt;
  return std::chrono::milliseconds(std::atoi(ms));
}

// A simulator, the proxy in front of it, and a gateway client for each: one through the proxy,
// one straight to the simulator (to learn what the lists hold without paying for the link).
struct Link {
  explicit Link(vedra::gwsim::Options options) : sim(options) {
    if (!sim.Start()) throw std::runtime_error(sim.LastError());
    vedra::tools::DelayProxyOptions p;
    p.targetPort = sim.GatewayPort();
    p.delay = Delay();
    p.setup = SetupCost();
    proxy = std::make_unique<vedra::tools::DelayProxy>(p);
    if (std::string error; !proxy->Start(error)) throw std::runtime_error(error);
    slow = Client(slowGlobals, proxy->Port());
    direct = Client(directGlobals, sim.GatewayPort());
  }
  static std::unique_ptr<vedra::TFrameTcpSmsGw> Client(vedra::TGlobalVar& globals, int port) {
    globals.setvalue(vedra::gv::kSvrURL, "127.0.0.1");
    globals.setvalue(vedra::gv::kSvrPort, std::to_string(port));
    globals.setvalue(vedra::gv::kIsdn, kNumber);
    return std::make_unique<vedra::TFrameTcpSmsGw>(&globals);
  }
  vedra::gwsim::Simulator sim;
  std::unique_ptr<vedra::tools::DelayProxy> proxy;
  vedra::TGlobalVar slowGlobals, directGlobals;
  std::unique_ptr<vedra::TFrameTcpSmsGw> slow, direct;
};

struct Setup {
  Setup() : contacts(ContactsOf(Seed())), plain(Options(false)), capped(Options(true)) {
    std::random_device rd;
    home = fs::temp_directory_path() / ("vedra-bench-network-" + std::to_string(rd()));
    fs::create_directories(home / "datas");
    store = std::make_unique<vedra::TFrameLocalDataSmsGw>(home.string() + "/");
    Plan();
    std::printf("seed %s (%lld contacts), %lld ms each way, set-up %lld ms\n", Seed().c_str(),
                contacts, static_cast<long long>(Delay().count()),
                static_cast<long long>(SetupCost().value_or(2 * Delay()).count()));
  }
  ~Setup() {
    store.reset();
    std::error_code ec;
    fs::remove_all(home, ec);
  }
  static vedra::gwsim::Options Options(bool constrained) {
    vedra::gwsim::Options o;
    o.seed = Seed();
    if (constrained) {
      o.maxPageSize = 20;
      o.serialConnections = vedra::gwsim::SerialConnections::Wait;
    }
    return o;
  }
  // The requests of the plain sequence, in its order: the user record, the groups' count and
  // pages of 20, and for each group its contacts' count and pages of 20.
  void Plan() {
    using Gw = vedra::TFrameTcpSmsGw;
    Gw& gw = *plain.direct;
    requests.push_back([](Gw& g) { return g.FetchUserInfo(kNumber); });
    requests.push_back([](Gw& g) { return g.ListGroups("1", "1", kNumber, ""); });
    const long long groups = vedra::ListTotal(gw.ListGroups("1", "1", kNumber, "")).value();
    for (long long p = 1; p <= vedra::PageCount(groups); ++p) {
      const std::string page = std::to_string(p);
      requests.push_back([page](Gw& g) { return g.ListGroups(page, "20", kNumber, ""); });
      const auto fields = vedra::SplitFields(gw.ListGroups(page, "20", kNumber, ""));
      for (std::size_t i = 2; i < fields.size(); ++i) {
        const std::string id = vedra::SplitColumns(fields[i]).at(0);
        requests.push_back([id](Gw& g) { return g.ListContacts("1", "1", id, kNumber, ""); });
        const long long n = vedra::ListTotal(gw.ListContacts("1", "1", id, kNumber, "")).value();
        for (long long c = 1; c <= vedra::PageCount(n); ++c) {
          const std::string cp = std::to_string(c);
          requests.push_back([id, cp](Gw& g) { return g.ListContacts(cp, "20", id, kNumber, ""); });
        }
      }
    }
  }
  void ClearLocal() {
    std::string reply;
    store->DeleteUser(kNumber, reply);
    store->DeleteGroup(kNumber, "", reply);
    store->DeleteContact(kNumber, "", "", "", reply);
  }
  // A whole synchronisation, as a login starts it, to its end (no window: nothing to notify).
  bool Synchronise(vedra::TFrameTcpSmsGw& gateway, int connections) {
    vedra::TB::Options options;
    options.connections = connections;
    if (const char* size = std::getenv("VEDRA_BENCH_NETWORK_PAGE_SIZE"); size && *size)
      options.pageSize = std::atoi(size);
    options.startDelay = 0ms;
    options.notifyFinished = [] {};
    vedra::TB tb(gateway, *store, {kNumber, "123456", ""}, options);
    tb.Start();
    while (!tb.WaitUntilGatewayReleased(1s)) {
    }
    if (tb.FellBack()) std::printf("(the fast reading ended: the plain sequence went on)\n");
    return tb.CopyComplete();
  }
  long long LocalContacts() {
    std::string reply;
    store->QueryContact(kNumber, "", "", "", reply);
    return static_cast<long long>(vedra::QueryRecords(reply).value().size());
  }
  // The local copy as the store gives it back: groups, then contacts, in the store's order.
  std::string LocalCopy() {
    std::string groups, contacts;
    store->QueryGroup(kNumber, "", "", groups);
    store->QueryContact(kNumber, "", "", "", contacts);
    return groups + "\n" + contacts;
  }
  std::string sequentialCopy;  // the copy the plain sequence made, once made
  double sequenceSeconds = 0;  // its time

  long long contacts;
  Link plain, capped;
  fs::path home;
  std::unique_ptr<vedra::TFrameLocalDataSmsGw> store;
  std::vector<std::function<std::string(vedra::TFrameTcpSmsGw&)>> requests;
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

void Report(benchmark::State& state, const char* what, Link& link, double seconds) {
  const auto requests = link.sim.Requests().size();
  state.counters["requests"] = static_cast<double>(requests);
  std::printf("%s: %.1f s, %zu requests\n", what, seconds, requests);
}

// The plain sequence's copy and time (the synchroniser set to one connection), made once by
// whichever benchmark needs them first, so that the checks do not hang on the order of the runs.
void EnsureSequence() {
  Setup& s = Shared();
  if (!s.sequentialCopy.empty()) return;
  s.ClearLocal();
  const auto start = std::chrono::steady_clock::now();
  const bool complete = s.Synchronise(*s.plain.slow, 1);
  s.sequenceSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (complete) s.sequentialCopy = s.LocalCopy();
}

void SynchroniseOver(benchmark::State& state, Link& link, const char* what, int connections) {
  Setup& s = Shared();
  // Before the timed loop. VEDRA_BENCH_NETWORK_UNCHECKED=1 leaves out the plain sequence's copy
  // (minutes at 100,000 contacts) and with it the row-for-row comparison: a figure only.
  const char* unchecked = std::getenv("VEDRA_BENCH_NETWORK_UNCHECKED");
  if (connections != 1 && !(unchecked && *unchecked == '1')) EnsureSequence();
  double seconds = 0;
  bool complete = true;
  for (auto _ : state) {
    state.PauseTiming();
    s.ClearLocal();
    link.sim.ClearRequests();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    complete = s.Synchronise(*link.slow, connections) && complete;
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  Report(state, what, link, seconds);
  if (!complete || s.LocalContacts() != s.contacts) {
    state.SkipWithError("the copy is not complete");
    return;
  }
  if (connections == 1 && &link == &s.plain) s.sequenceSeconds = seconds;
  // The capped gateway leaves no way round its sequence, but it must cost no more than it.
  if (&link == &s.capped && s.sequenceSeconds > 0 && seconds > s.sequenceSeconds * 1.05) {
    state.SkipWithError("the capped server's copy is slower than the plain sequence");
    return;
  }
  const std::string copy = s.LocalCopy();
  if (connections == 1 && &link == &s.plain) s.sequentialCopy = copy;
  if (!s.sequentialCopy.empty() && copy != s.sequentialCopy)
    state.SkipWithError("the copy differs from the plain sequence's");
}

// The connections and the fast page size of the chosen run; unset: the login's defaults.
int Connections() {
  const char* n = std::getenv("VEDRA_BENCH_NETWORK_CONNECTIONS");
  return n && *n ? std::atoi(n) : vedra::kSyncConnectionsDefault;
}

void SynchroniseSequence(benchmark::State& state) {
  SynchroniseOver(state, Shared().plain, "synchroniser, one connection", 1);
}

void Synchronise(benchmark::State& state) {
  SynchroniseOver(state, Shared().plain, "synchroniser", Connections());
}

void SynchroniseCapped(benchmark::State& state) {
  SynchroniseOver(state, Shared().capped, "synchroniser, capped server",
                  vedra::kSyncConnectionsDefault);
}

void PlainSequence(benchmark::State& state) {
  Setup& s = Shared();
  s.plain.sim.ClearRequests();
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (const auto& request : s.requests) {
      const std::string reply = request(*s.plain.slow);
      if (!reply.starts_with("00000000|")) {
        state.SkipWithError(("reply " + reply.substr(0, 8)).c_str());
        return;
      }
      benchmark::DoNotOptimize(reply.data());
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  Report(state, "plain sequence", s.plain, seconds);
}

// The goal: 10,000 contacts in 10 s over this link, 100,000 in 60 s (and fewer in less).
[[maybe_unused]] const bool kLimits[] = {
    vedra::bench::SetTimeLimit(kSync, ContactsOf(Seed()) <= 10000 ? 10.0 : 60.0),
};

// The link's delays leave little to chance (a run varies by under 1 %): three runs of each
// at the default size, one of each at a size chosen by hand.
const int kRepetitions = std::getenv("VEDRA_BENCH_NETWORK_SEED") ? 1 : 3;

}  // namespace

BENCHMARK(SynchroniseSequence)
    ->Name(kSequence)
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Synchronise)
    ->Name(kSync)
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(PlainSequence)
    ->Name(std::string(kSync) + "/baseline")
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SynchroniseCapped)
    ->Name(kCapped)
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

#endif
