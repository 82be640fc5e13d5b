// A request made on the interface thread lets the window paint through its hook while it waits,
// whatever it waits for, and runs nothing but that hook. (The wait for a connection that never
// comes: gateway_socket_test.cpp.)
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "gateway/tcp_sms_gw.h"
#include "gateway_fixture.h"
#include "gateway_test_server.h"

using namespace vedra;
using namespace std::chrono_literals;
using gwtest::GatewayFixture;

namespace {

const std::string kOk = gwtest::Reply("00000000", "1|");

}  // namespace

// Each wait of a request lasts 400 ms; the hook runs all along (every 20 ms), not only once
// before the request.
TEST_F(GatewayFixture, TheHookRunsThroughoutEveryWaitOfARequest) {
  struct Case {
    const char* wait;
    std::function<void(gwtest::Peer&)> serve;
  };
  const Case cases[] = {
      {"for the first byte",
       [](gwtest::Peer& p) {
         p.ReadUntil("\r\n\r\n");
         std::this_thread::sleep_for(400ms);
         p.Write(kOk);
       }},
      {"for the rest of the reply",
       [](gwtest::Peer& p) {
         p.ReadUntil("\r\n\r\n");
         p.Write(kOk.substr(0, 10));
         std::this_thread::sleep_for(400ms);
         p.Write(kOk.substr(10));
       }},
  };
  for (const Case& c : cases) {
    gwtest::ScriptedServer server(c.serve);
    auto gw = Client(server.Port());
    int calls = 0;
    gw->SetProcessMessagesHook([&] { ++calls; });
    EXPECT_EQ(gw->RemovePhrase("1"), "00000000|1|") << c.wait;
    EXPECT_GE(calls, 6) << c.wait;
  }
}

// The interface thread waits for the request lock while a worker's request takes its time: the
// window paints meanwhile, and the worker's request runs no hook.
TEST_F(GatewayFixture, TheHookRunsWhileTheRequestLockIsHeldByAnotherThread) {
  std::atomic<int> served{0};
  gwtest::ScriptedServer server([&](gwtest::Peer& p) {
    p.ReadUntil("\r\n\r\n");
    if (served++ == 0) std::this_thread::sleep_for(400ms);
    p.Write(kOk);
  });
  auto gw = Client(server.Port());
  std::atomic<int> calls{0};
  std::atomic<bool> otherThread{false};
  gw->SetProcessMessagesHook([&, own = std::this_thread::get_id()] {
    ++calls;
    if (std::this_thread::get_id() != own) otherThread = true;
  });
  std::string workerReply;
  std::thread worker([&] { workerReply = gw->RemovePhrase("1"); });
  ASSERT_TRUE(server.WaitForConnections(1));
  EXPECT_EQ(gw->RemovePhrase("1"), "00000000|1|");
  worker.join();
  EXPECT_EQ(workerReply, "00000000|1|");
  EXPECT_GE(calls, 6);
  EXPECT_FALSE(otherThread);
}
