// vedra-delay-proxy: relays a loopback port to a target, each direction and the connection
// set-up delayed as on a slow link (delay_proxy.h), until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "delay_proxy.h"

namespace {
// Returns the exit status: 2 when the text goes to stderr as a usage error, 0 for --help on
// stdout.
int Usage(std::FILE* out) {
  std::fprintf(out,
               "usage: vedra-delay-proxy --target HOST:PORT [--delay MS] [--setup MS]\n"
               "                         [--bind HOST] [--port N] [--queue BYTES]\n"
               "  --delay  one-way delay of every chunk (default 25)\n"
               "  --setup  the connection set-up's round trip (default twice the delay)\n");
  return out == stderr ? 2 : 0;
}

// Accepts only a whole, non-negative decimal: "25" gives 25, while "", "25ms" or "-1" end the
// process with status 2. Callers therefore never see a failure value.
long Number(const std::string& text, const char* option) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value < 0) {
    std::fprintf(stderr, "vedra-delay-proxy: %s wants a number\n", option);
    std::exit(2);
  }
  return value;
}
}  // namespace

int main(int argc, char** argv) {
  vedra::tools::DelayProxyOptions options;
  bool haveTarget = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Consumes the next argument by advancing i, so the loop does not read it again as an option;
    // an option given last with no value exits with 2.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "vedra-delay-proxy: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--target") {
      const std::string target = value();
      // Splits at the last colon: "localhost:8080" gives host "localhost" and port 8080. No colon
      // or an empty host (":8080") is a usage error, and "host:" fails in Number.
      const auto colon = target.rfind(':');
      if (colon == std::string::npos || colon == 0) return Usage(stderr);
      options.targetHost = target.substr(0, colon);
      options.targetPort = static_cast<int>(Number(target.substr(colon + 1), "--target"));
      haveTarget = true;
    } else if (a == "--delay") {
      options.delay = std::chrono::milliseconds(Number(value(), "--delay"));
    } else if (a == "--setup") {
      options.setup = std::chrono::milliseconds(Number(value(), "--setup"));
    } else if (a == "--bind") {
      options.listenHost = value();
    } else if (a == "--port") {
      options.listenPort = static_cast<int>(Number(value(), "--port"));
    } else if (a == "--queue") {
      options.queueLimit = static_cast<std::size_t>(Number(value(), "--queue"));
    } else if (a == "-h" || a == "--help") {
      return Usage(stdout);
    } else {
      return Usage(stderr);
    }
  }
  // --target is the only option without a usable default.
  if (!haveTarget) return Usage(stderr);

  // The mask is set before the proxy starts its threads, which inherit it. The signals therefore
  // stay pending for sigwait below instead of ending the process or landing on a relay thread.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  vedra::tools::DelayProxy proxy(options);
  std::string error;
  if (!proxy.Start(error)) {
    std::fprintf(stderr, "vedra-delay-proxy: %s\n", error.c_str());
    return 1;
  }
  // Prints proxy.Port(), the port actually bound, which matters when --port was 0. The flush lets
  // a script reading a pipe see the line at once.
  std::printf("vedra-delay-proxy: %s:%d -> %s:%d, %lld ms each way\n", options.listenHost.c_str(),
              proxy.Port(), options.targetHost.c_str(), options.targetPort,
              static_cast<long long>(options.delay.count()));
  std::fflush(stdout);
  int received = 0;
  // Blocks until SIGINT or SIGTERM, then Stop closes every connection and joins the threads before
  // exit.
  sigwait(&signals, &received);
  proxy.Stop();
  return 0;
}
