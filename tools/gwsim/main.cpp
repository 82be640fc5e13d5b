// vedra-gwsim: runs the gateway simulator until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "gateway_simulator.h"
#include "http_service.h"

namespace {
using vedra::gwsim::Fault;

// Writes the usage text to the given stream.
int Usage(std::FILE* out) {
  std::fprintf(out,
               "usage: vedra-gwsim [--db FILE] [--seed demo|bulk:G:C[,...]] [--bind HOST]\n"
               "                   [--port N] [--ftp-port N] [--ftp-folder DIR] [--quiet]\n"
               "                   [--fault NAME[:VALUE]] [--log FILE]\n"
               "                   [--http-folder DIR [--http-port N]] [--list-fault FAULT]\n"
               "                   [--max-page-size N] [--serial-connections [refuse]]\n"
               "faults: delay, close, garbage, no-blank-line, oversize, body-length, bad-inflate,\n"
               "        bomb, stall, ftp-oversize\n"
               "list faults (ListGroups, ListContacts), items joined by \",\":\n"
               "        groups | contacts (only that list), total=TEXT (the head's total),\n"
               "        repeat (every page is page 1), refuse=N[+][:CODE] (page N, \"+\" and\n"
               "        later, answers CODE, default 00000099), drop=N[+] (no reply),\n"
               "        short=N:KEEP (page N keeps KEEP records)\n"
               "        e.g. --list-fault total=9223372036854775807,refuse=2+\n"
               "--max-page-size N: a page of ListGroups or ListContacts has at most N records\n"
               "        (a larger size is served as N; the total still counts the whole list)\n"
               "--serial-connections: one connection at a time; the next waits until the\n"
               "        current one has ended (\"refuse\": it is closed at once, no reply)\n");
  // Exit status 2 when the usage is printed as an error on stderr, 0 for --help on stdout.
  return out == stderr ? 2 : 0;
}

// Maps the --fault names to Fault values. The map is built once, on first call.
const std::map<std::string, Fault>& FaultNames() {
  static const std::map<std::string, Fault> names = {
      {"delay", Fault::Delay},
      {"close", Fault::CloseWithoutReply},
      {"garbage", Fault::GarbageBody},
      {"no-blank-line", Fault::HeaderWithoutBlankLine},
      {"oversize", Fault::OversizeBody},
      {"body-length", Fault::BodyOfLength},
      {"bad-inflate", Fault::BadInflate},
      {"bomb", Fault::CompressionBomb},
      {"stall", Fault::StallAfterFirstByte},
      {"ftp-oversize", Fault::FtpOversizeDownload},
  };
  return names;
}

// Accepts only a whole non-negative decimal up to 65535000, which keeps the cast to int exact.
// Anything else, including "", "5x" or an overflow that strtol clamps to LONG_MAX, prints a
// message and exits with status 2. strtol skips leading blanks, so " 5" passes.
int Number(const char* text, const char* option) {
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (*text == '\0' || *end != '\0' || value < 0 || value > 65535 * 1000L) {
    std::fprintf(stderr, "vedra-gwsim: %s wants a number\n", option);
    std::exit(2);
  }
  return static_cast<int>(value);
}
}  // namespace

int main(int argc, char** argv) {
  vedra::gwsim::Options options;
  // Logging is on unless --quiet is given.
  options.log = true;
  Fault fault = Fault::None;
  int faultValue = 0;
  vedra::gwsim::ListFault listFault;
  std::string httpFolder;  // installer files served over HTTP
  int httpPort = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Consumes the next argument by advancing i. If none is left, prints a message and exits with
    // status 2.
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "vedra-gwsim: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--db")
      options.dbPath = value();
    else if (a == "--seed")
      options.seed = options.seed.empty() ? value() : options.seed + "," + value();
    else if (a == "--bind")
      options.bindHost = value();
    else if (a == "--port")
      options.gatewayPort = Number(value(), "--port");
    else if (a == "--ftp-port")
      options.ftpPort = Number(value(), "--ftp-port");
    else if (a == "--ftp-folder")
      options.ftpFolder = value();
    else if (a == "--log")
      options.requestLog = value();
    else if (a == "--http-folder")
      httpFolder = value();
    else if (a == "--http-port")
      httpPort = Number(value(), "--http-port");
    else if (a == "--max-page-size") {
      options.maxPageSize = Number(value(), "--max-page-size");
      // Number already refuses negatives. A cap of 0 would switch capping off in CapPageSize, so
      // it is sent to the usage text.
      if (options.maxPageSize == 0) return Usage(stderr);
    } else if (a == "--serial-connections") {
      options.serialConnections = vedra::gwsim::SerialConnections::Wait;
      // The "refuse" word is optional and is consumed only when it follows exactly. Any other next
      // argument is parsed as an option of its own.
      if (i + 1 < argc && std::string(argv[i + 1]) == "refuse") {
        options.serialConnections = vedra::gwsim::SerialConnections::Refuse;
        ++i;
      }
    } else if (a == "--quiet")
      options.log = false;
    else if (a == "--fault") {
      // "delay:500" gives Delay with value 500. Without a colon, faultValue keeps whatever an
      // earlier --fault set, 0 at first.
      std::string text = value();
      auto colon = text.find(':');
      auto it = FaultNames().find(text.substr(0, colon));
      if (it == FaultNames().end()) return Usage(stderr);
      fault = it->second;
      if (colon != std::string::npos) faultValue = Number(text.c_str() + colon + 1, "--fault");
    } else if (a == "--list-fault") {
      auto parsed = vedra::gwsim::ParseListFault(value());
      if (!parsed) return Usage(stderr);
      // A later --list-fault replaces the whole earlier one; faults are not merged.
      listFault = *parsed;
    } else if (a == "-h" || a == "--help")
      return Usage(stdout);
    else
      return Usage(stderr);
  }

  // The serving threads inherit this mask, so the signals reach only sigwait below.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  vedra::gwsim::Simulator simulator(options);
  if (!simulator.Start()) {
    std::fprintf(stderr, "vedra-gwsim: %s\n", simulator.LastError().c_str());
    return 1;
  }
  simulator.SetFault(fault, faultValue);
  simulator.SetListFault(listFault);
  std::printf("vedra-gwsim: gateway %s:%d ftp %s:%d\n", options.bindHost.c_str(),
              simulator.GatewayPort(), options.bindHost.c_str(), simulator.FtpPort());
  // Constructed in every case, but started and announced only when a folder was given.
  vedra::gwsim::HttpFileServer http(httpFolder);
  if (std::string error; !httpFolder.empty() && !http.Start(options.bindHost, httpPort, error)) {
    std::fprintf(stderr, "vedra-gwsim: http: %s\n", error.c_str());
    return 1;
  }
  if (!httpFolder.empty())
    std::printf("vedra-gwsim: http %s:%d\n", options.bindHost.c_str(), http.Port());
  // The port lines are flushed before main blocks, so they show at once even when stdout is a
  // pipe.
  std::fflush(stdout);

  int received = 0;
  // Returns once SIGINT or SIGTERM arrives. Both are blocked above, so they are delivered only
  // here.
  sigwait(&signals, &received);
  simulator.Stop();
  return 0;
}
