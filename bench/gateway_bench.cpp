// The gateway client against a bare loopback exchange of the same bytes: 2,000 requests of
// ListContacts whose reply is about 8 KB, served by the simulator on loopback. The bare client
// connects, sends the request line the gateway client sent, reads as many reply bytes as the
// server sends for it and closes; the difference is what the client itself costs.
#if __has_include("gateway_simulator.h")

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/global_var.h"
#include "bench_ratio.h"
#include "gateway/tcp_sms_gw.h"
#include "gateway_simulator.h"

namespace {

constexpr const char* kNumber = "13800138000";
constexpr int kRequests = 2000;
constexpr std::size_t kReplyTarget = 8000;
constexpr const char* kName = "ListContacts 8 KB x2000";

[[maybe_unused]] const bool kLimit = vedra::bench::SetRatioLimit(kName, 1.3);

// One exchange of `request` without the client: connect, send, read up to the end of the body
// line (the CR LF after the header block), close. The number of reply bytes read, 0 on failure.
std::size_t BareExchange(int port, const std::string& request) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::send(s, request.data(), request.size(), MSG_NOSIGNAL) !=
          static_cast<ssize_t>(request.size())) {
    ::close(s);
    return 0;
  }
  std::string reply(16384, '\0');
  std::size_t got = 0;
  for (;;) {
    const ssize_t n = ::recv(s, reply.data() + got, reply.size() - got, 0);
    if (n <= 0) {
      got = 0;
      break;
    }
    got += static_cast<std::size_t>(n);
    const std::string_view seen(reply.data(), got);
    const std::size_t header = seen.find("\r\n\r\n");
    if (header != std::string_view::npos && got > header + 4 && seen.ends_with("\r\n")) break;
    if (got == reply.size()) reply.resize(reply.size() * 2);
  }
  ::close(s);
  return got;
}

struct Setup {
  Setup() : sim(Options()) {
    if (!sim.Start()) throw std::runtime_error(sim.LastError());
    globals.setvalue(vedra::gv::kSvrURL, "127.0.0.1");
    globals.setvalue(vedra::gv::kSvrPort, std::to_string(sim.GatewayPort()));
    globals.setvalue(vedra::gv::kIsdn, kNumber);
    client = std::make_unique<vedra::TFrameTcpSmsGw>(&globals);
    // The smallest page whose reply is at least kReplyTarget bytes on the wire.
    for (int size = 20; size <= 4000; size += 20) {
      page = std::to_string(size);
      Request();
      request = sim.Requests().back().requestLine;
      replyBytes = BareExchange(sim.GatewayPort(), request);
      if (replyBytes >= kReplyTarget) break;
    }
    std::printf("page of %s contacts: request %zu bytes, reply %zu bytes\n", page.c_str(),
                request.size(), replyBytes);
    sim.ClearRequests();
  }
  static vedra::gwsim::Options Options() {
    vedra::gwsim::Options o;
    o.seed = "bulk:1:4000";
    return o;
  }
  std::string Request() { return client->ListContacts("1", page, "", kNumber, ""); }

  vedra::gwsim::Simulator sim;
  vedra::TGlobalVar globals;
  std::unique_ptr<vedra::TFrameTcpSmsGw> client;
  std::string page;
  std::string request;
  std::size_t replyBytes = 0;
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

void Client(benchmark::State& state) {
  Setup& s = Shared();
  for (auto _ : state) {
    for (int i = 0; i < kRequests; ++i) {
      const std::string reply = s.Request();
      if (!reply.starts_with("00000000|")) {
        state.SkipWithError(("reply " + reply.substr(0, 8)).c_str());
        return;
      }
      benchmark::DoNotOptimize(reply.data());
    }
  }
  s.sim.ClearRequests();
}

void Bare(benchmark::State& state) {
  Setup& s = Shared();
  for (auto _ : state) {
    for (int i = 0; i < kRequests; ++i) {
      const std::size_t got = BareExchange(s.sim.GatewayPort(), s.request);
      if (got < kReplyTarget) {
        state.SkipWithError(("short reply: " + std::to_string(got) + " bytes").c_str());
        return;
      }
    }
  }
  s.sim.ClearRequests();
}

}  // namespace

BENCHMARK(Client)->Name(kName)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Bare)
    ->Name(std::string(kName) + "/baseline")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

#endif
