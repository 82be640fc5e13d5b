// The gateway client against a bare loopback exchange of the same bytes: 2,000 requests of
// ListContacts whose reply is about 8 KB. The bare client connects, sends the request line the
// gateway client sent, reads the header block and the body line and closes; the difference is
// what the client itself costs.
//
// Against the simulator, where each exchange is mostly the simulator's own work (the query, the
// compression), and against a server that replays the simulator's recorded reply without any
// work, where the client's own cost shows; there once against the bare exchange and once against
// the bare exchange that also decodes and inflates the body's data, which every client must do.
// Each run reports the CPU time of the requesting thread per request, and each step of a request
// is measured on its own.
#if __has_include("gateway_simulator.h")

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/global_var.h"
#include "bench_ratio.h"
#include "gateway/reply_format.h"
#include "gateway/reply_reader.h"
#include "gateway/tcp_sms_gw.h"
#include "gateway/wire_codec.h"
#include "gateway_simulator.h"
#include "replay_server.h"

namespace {

constexpr const char* kNumber = "13800138000";
constexpr int kRequests = 2000;
constexpr std::size_t kReplyTarget = 8000;
constexpr const char* kName = "ListContacts 8 KB x2000";
constexpr const char* kReplayedName = "ListContacts 8 KB x2000 replayed";
constexpr const char* kDecodingName = "ListContacts 8 KB x2000 replayed, bare decodes";

[[maybe_unused]] const bool kLimit = vedra::bench::SetRatioLimit(kName, 1.3);
// Against the bare exchange the client also inflates the 29 KB of the reply, which alone costs
// several bare exchanges of CPU: the limit there only keeps the figure from growing. Against the
// bare exchange that also decodes, what is left is the client's own cost.
[[maybe_unused]] const bool kReplayedLimit = vedra::bench::SetRatioLimit(kReplayedName, 10);
[[maybe_unused]] const bool kDecodingLimit = vedra::bench::SetRatioLimit(kDecodingName, 1.5);

// One exchange of `request` without the client: connect, send, read up to the end of the body
// line (the CR LF after the header block), close. The reply bytes read, empty on failure.
std::string BareExchange(int port, const std::string& request) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::send(s, request.data(), request.size(), MSG_NOSIGNAL) !=
          static_cast<ssize_t>(request.size())) {
    ::close(s);
    return {};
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
  reply.resize(got);
  return reply;
}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Setup {
  Setup() : sim(Options()) {
    if (!sim.Start()) throw std::runtime_error(sim.LastError());
    globals.setvalue(vedra::gv::kSvrURL, "127.0.0.1");
    globals.setvalue(vedra::gv::kIsdn, kNumber);
    client = std::make_unique<vedra::TFrameTcpSmsGw>(&globals);
    UseSimulator();
    // The smallest page whose reply is at least kReplyTarget bytes on the wire.
    for (int size = 20; size <= 4000; size += 20) {
      page = std::to_string(size);
      Request();
      request = sim.Requests().back().requestLine;
      reply = BareExchange(sim.GatewayPort(), request);
      if (reply.size() >= kReplyTarget) break;
    }
    std::printf("page of %s contacts: request %zu bytes, reply %zu bytes\n", page.c_str(),
                request.size(), reply.size());
    sim.ClearRequests();
    replay = std::make_unique<vedra::bench::ReplayServer>(reply);
  }
  static vedra::gwsim::Options Options() {
    vedra::gwsim::Options o;
    o.seed = "bulk:1:4000";
    return o;
  }
  void UseSimulator() { globals.setvalue(vedra::gv::kSvrPort, std::to_string(sim.GatewayPort())); }
  void UseReplay() { globals.setvalue(vedra::gv::kSvrPort, std::to_string(replay->Port())); }
  std::string Request() { return client->ListContacts("1", page, "", kNumber, ""); }

  vedra::gwsim::Simulator sim;
  vedra::TGlobalVar globals;
  std::unique_ptr<vedra::TFrameTcpSmsGw> client;
  std::unique_ptr<vedra::bench::ReplayServer> replay;
  std::string page;
  std::string request;
  std::string reply;
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

// Runs `exchange` kRequests times and reports the requesting thread's CPU time per request; an
// exchange returns an error text or empty.
void Run(benchmark::State& state, const std::function<std::string()>& exchange) {
  double cpu = 0;
  for (auto _ : state) {
    const double start = ThreadCpuSeconds();
    for (int i = 0; i < kRequests; ++i) {
      if (const std::string error = exchange(); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
      }
    }
    cpu += ThreadCpuSeconds() - start;
  }
  state.counters["cpu_us/request"] =
      cpu * 1e6 / static_cast<double>(kRequests * state.iterations());
}

// The body line of a reply (header block, body line, CR LF), and the Base64 data in it.
std::string_view BodyLine(std::string_view reply) {
  const std::size_t start = reply.find("\r\n\r\n") + 4;
  return reply.substr(start, reply.size() - start - 2);
}

std::string_view BodyData(std::string_view reply) {
  const std::string_view body = BodyLine(reply);
  return body.substr(body.find(':', body.find(':') + 1) + 1);
}

std::string ClientExchange() {
  const std::string reply = Shared().Request();
  return reply.starts_with("00000000|") ? std::string() : "reply " + reply.substr(0, 8);
}

std::string BareExchangeWith(int port) {
  const std::size_t got = BareExchange(port, Shared().request).size();
  return got >= kReplyTarget ? std::string() : "short reply: " + std::to_string(got) + " bytes";
}

// The bare exchange, then the work no client can leave out: the body's data decoded and inflated.
std::string BareExchangeDecoding(int port) {
  const std::string reply = BareExchange(port, Shared().request);
  if (reply.size() < kReplyTarget) return "short reply: " + std::to_string(reply.size()) + " bytes";
  const auto text =
      vedra::ZlibInflate(vedra::Base64Decode(BodyData(reply)), vedra::kReplyInflateCeiling);
  return text ? std::string() : "reply not inflatable";
}

void Client(benchmark::State& state) {
  Shared().UseSimulator();
  Run(state, ClientExchange);
  Shared().sim.ClearRequests();
}

void Bare(benchmark::State& state) {
  Run(state, [] { return BareExchangeWith(Shared().sim.GatewayPort()); });
  Shared().sim.ClearRequests();
}

void ClientReplayed(benchmark::State& state) {
  Shared().UseReplay();
  Run(state, ClientExchange);
}

void BareReplayed(benchmark::State& state) {
  Run(state, [] { return BareExchangeWith(Shared().replay->Port()); });
}

void BareReplayedDecoding(benchmark::State& state) {
  Run(state, [] { return BareExchangeDecoding(Shared().replay->Port()); });
}

// Where a request's time goes: each step of the client on the recorded reply, in memory.
void StepReadReply(benchmark::State& state) {
  const std::string& reply = Shared().reply;
  for (auto _ : state) {
    std::size_t at = 0;
    const vedra::ReplySource source = [&](char* buffer, int size) {
      const std::size_t n = std::min(reply.size() - at, static_cast<std::size_t>(size));
      std::copy_n(reply.data() + at, n, buffer);
      at += n;
      return static_cast<int>(n);
    };
    benchmark::DoNotOptimize(vedra::ReadReplyBody(source));
  }
}

void StepBase64Decode(benchmark::State& state) {
  const std::string_view data = BodyData(Shared().reply);
  for (auto _ : state) benchmark::DoNotOptimize(vedra::Base64Decode(data));
}

void StepInflate(benchmark::State& state) {
  const std::string stream = vedra::Base64Decode(BodyData(Shared().reply));
  for (auto _ : state)
    benchmark::DoNotOptimize(vedra::ZlibInflate(stream, vedra::kReplyInflateCeiling));
  state.counters["bytes_out"] =
      static_cast<double>(vedra::ZlibInflate(stream, vedra::kReplyInflateCeiling)->size());
}

void StepParseReply(benchmark::State& state) {
  const std::string_view body = BodyLine(Shared().reply);
  for (auto _ : state) benchmark::DoNotOptimize(vedra::ParseReply(body));
}

void StepBuildPayload(benchmark::State& state) {
  Setup& s = Shared();
  const std::string data = "1|" + s.page + "||" + kNumber + "|";
  for (auto _ : state) benchmark::DoNotOptimize(s.client->BuildPayload(data));
}

// Against the simulator the wall clock (the simulator's work is the exchange's time); against the
// replaying server the requesting thread's CPU time, which is the client's own cost and is not
// stretched by the rest of a busy machine.
void Register(const std::string& name, void (*function)(benchmark::State&), bool wall) {
  auto* b = benchmark::RegisterBenchmark(name.c_str(), function);
  b->Iterations(1)->Unit(benchmark::kMillisecond);
  if (wall) b->UseRealTime();
}

[[maybe_unused]] const bool kRegistered = [] {
  Register(kName, Client, true);
  Register(std::string(kName) + "/baseline", Bare, true);
  Register(kReplayedName, ClientReplayed, false);
  Register(std::string(kReplayedName) + "/baseline", BareReplayed, false);
  Register(kDecodingName, ClientReplayed, false);
  Register(std::string(kDecodingName) + "/baseline", BareReplayedDecoding, false);
  using Step = std::pair<const char*, void (*)(benchmark::State&)>;
  for (const auto& [name, function] :
       {Step{"step: read header block and body line", StepReadReply},
        {"step: Base64Decode", StepBase64Decode},
        {"step: ZlibInflate", StepInflate},
        {"step: ParseReply (decode, inflate, fields)", StepParseReply},
        {"step: BuildPayload (sign, deflate, encode)", StepBuildPayload}})
    benchmark::RegisterBenchmark(name, function)->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace

#endif
