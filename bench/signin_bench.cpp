// Sign-in against the simulator in-process, 10,000 contacts in 100 groups (bulk:100:100):
//  - a first login's full synchronisation (the worker thread: requests, parsing, store writes)
//    against the same gateway requests issued alone, one after the other, without store writes;
//  - the local-copy path's store work for a second login: QueryUser, the QueryContact count, and
//    QueryGroup with QueryContact per group as the tree builder reads them.
#if __has_include("gateway_simulator.h")

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/global_var.h"
#include "bench_ratio.h"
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

// Subscriber number used for the gateway login, the planned requests and every store query and
// delete below.
constexpr const char* kNumber = "13800138000";
constexpr const char* kSync = "first login synchronisation 10,000 contacts";
constexpr const char* kLocal = "second login local-copy store work 10,000 contacts";

// Evaluated during static initialisation, so both limits are set before any benchmark runs; the
// names must match the names registered at the end of the file exactly.
[[maybe_unused]] const bool kLimits[] = {
    vedra::bench::SetRatioLimit(kSync, 1.3),
    vedra::bench::SetTimeLimit(kLocal, 0.3),
};

// Members are built in declaration order: the simulator starts first, then the globals point the
// gateway at its port, and only then is the gateway made. globals is declared before gateway, so
// it outlives the gateway that holds its address.
struct Setup {
  Setup() : sim(Options()) {
    if (!sim.Start()) throw std::runtime_error(sim.LastError());
    globals.setvalue(vedra::gv::kSvrURL, "127.0.0.1");
    globals.setvalue(vedra::gv::kSvrPort, std::to_string(sim.GatewayPort()));
    globals.setvalue(vedra::gv::kIsdn, kNumber);
    gateway = std::make_unique<vedra::TFrameTcpSmsGw>(&globals);
    std::random_device rd;
    home = fs::temp_directory_path() / ("vedra-bench-" + std::to_string(rd()));
    fs::create_directories(home / "datas");
    store = std::make_unique<vedra::TFrameLocalDataSmsGw>(home.string() + "/");
    Plan();
  }
  // The store is destroyed before its temporary folder is removed; errors from the removal are
  // ignored.
  ~Setup() {
    store.reset();
    std::error_code ec;
    fs::remove_all(home, ec);
  }
  static vedra::gwsim::Options Options() {
    vedra::gwsim::Options o;
    o.seed = "bulk:100:100";
    return o;
  }
  // The requests a full synchronisation makes, in its order, learnt once from the server.
  void Plan() {
    auto& gw = *gateway;
    requests.push_back([&gw] { return gw.FetchUserInfo(kNumber); });
    requests.push_back([&gw] { return gw.ListGroups("1", "1", kNumber, ""); });
    const long long groups = vedra::ListTotal(gw.ListGroups("1", "1", kNumber, "")).value();
    for (long long p = 1; p <= vedra::PageCount(groups); ++p) {
      const std::string page = std::to_string(p);
      requests.push_back([&gw, page] { return gw.ListGroups(page, "20", kNumber, ""); });
      const auto fields = vedra::SplitFields(gw.ListGroups(page, "20", kNumber, ""));
      for (std::size_t i = 2; i < fields.size(); ++i) {
        const std::string id = vedra::SplitColumns(fields[i]).at(0);
        requests.push_back([&gw, id] { return gw.ListContacts("1", "1", id, kNumber, ""); });
        const long long contacts =
            vedra::ListTotal(gw.ListContacts("1", "1", id, kNumber, "")).value();
        for (long long c = 1; c <= vedra::PageCount(contacts); ++c) {
          const std::string cp = std::to_string(c);
          requests.push_back([&gw, id, cp] { return gw.ListContacts(cp, "20", id, kNumber, ""); });
        }
      }
    }
    std::printf("a full synchronisation makes %zu requests\n", requests.size());
  }
  // Empties the local copy for kNumber (user, groups, contacts), so each timed synchronisation
  // starts as a first login.
  void ClearLocal() {
    std::string reply;
    store->DeleteUser(kNumber, reply);
    store->DeleteGroup(kNumber, "", reply);
    store->DeleteContact(kNumber, "", "", "", reply);
  }
  // A whole synchronisation, as a login starts it, to its end (no window: nothing to notify).
  void Synchronise() {
    vedra::TB::Options options;
    options.startDelay = 0ms;
    options.notifyFinished = [] {};
    vedra::TB tb(*gateway, *store, {kNumber, "123456", ""}, options);
    tb.Start();
    while (!tb.WaitUntilGatewayReleased(1s)) {
    }
  }
  // Counts every stored contact of kNumber, with no group or other filter.
  std::size_t LocalContacts() {
    std::string reply;
    store->QueryContact(kNumber, "", "", "", reply);
    return vedra::QueryRecords(reply).value().size();
  }

  vedra::gwsim::Simulator sim;
  vedra::TGlobalVar globals;
  std::unique_ptr<vedra::TFrameTcpSmsGw> gateway;
  fs::path home;
  std::unique_ptr<vedra::TFrameLocalDataSmsGw> store;
  std::vector<std::function<std::string()>> requests;
};

// A function-local static: the simulator, store and planned requests are built on first use and
// shared by all three benchmarks.
Setup& Shared() {
  static Setup setup;
  return setup;
}

void Synchronise(benchmark::State& state) {
  Setup& s = Shared();
  for (auto _ : state) {
    // Clearing the store and the simulator's request log is kept out of the timed part.
    state.PauseTiming();
    s.ClearLocal();
    s.sim.ClearRequests();
    state.ResumeTiming();
    s.Synchronise();
  }
  // bulk:100:100 gives 100 groups of 100, hence 10,000.
  if (s.LocalContacts() != 10000) state.SkipWithError("not every contact was stored");
}

// The same gateway requests, replayed in order without store writes. The first reply without the
// 00000000 code stops the run and reports that code.
void RequestsAlone(benchmark::State& state) {
  Setup& s = Shared();
  for (auto _ : state) {
    for (const auto& request : s.requests) {
      const std::string reply = request();
      if (!reply.starts_with("00000000|")) {
        state.SkipWithError(("reply " + reply.substr(0, 8)).c_str());
        return;
      }
      benchmark::DoNotOptimize(reply.data());
    }
  }
  s.sim.ClearRequests();
}

void LocalCopy(benchmark::State& state) {
  Setup& s = Shared();
  // A run that skips Synchronise starts with no local copy, so it is filled here, before the timed
  // loop.
  if (s.LocalContacts() != 10000) {
    s.ClearLocal();
    s.Synchronise();
  }
  for (auto _ : state) {
    std::string reply;
    s.store->QueryUser(kNumber, "", "", "", reply);
    // Only the cost of the count query matters; its reply is then overwritten by QueryGroup.
    s.store->QueryContact(kNumber, "", "", "", reply);
    benchmark::DoNotOptimize(reply.data());
    s.store->QueryGroup(kNumber, "", "", reply);
    std::size_t contacts = 0;
    const auto groups = vedra::QueryRecords(reply);  // kept: a loop over value() would dangle
    for (const auto& group : groups.value()) {
      std::string members;
      s.store->QueryContact(kNumber, group.at(0), "", "", members);
      contacts += vedra::QueryRecords(members).value().size();
    }
    if (contacts != 10000) state.SkipWithError("the tree would not show every contact");
  }
}

}  // namespace

// One iteration each in wall-clock time, since the work runs on other threads and in the
// simulator.
BENCHMARK(Synchronise)->Name(kSync)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(RequestsAlone)
    ->Name(std::string(kSync) + "/baseline")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(LocalCopy)->Name(kLocal)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

#endif
