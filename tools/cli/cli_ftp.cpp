// "vedra-cli ftp put LOCAL REMOTE" and "ftp get REMOTE LOCAL": one file transfer, with the
// header values the network settings form sends.
#include <cstdio>
#include <filesystem>

#include "app/global_var.h"
#include "cli.h"
#include "gateway/ftp_sms_gw.h"
#include "platform/codec.h"

namespace vedra::cli {
namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: vedra-cli [--server HOST:PORT] ftp [--port N] put LOCAL REMOTE\n"
               "       vedra-cli [--server HOST:PORT] ftp [--port N] get REMOTE LOCAL\n"
               "The port is FtpPort of cdata.cfg unless --port gives it.\n");
  return 2;
}

TransferRequest FormRequest(const char* direction, const std::string& remote,
                            const std::string& local) {
  TransferRequest r;
  r.kind = "0";
  r.direction = direction;
  r.flagA = "0";
  r.flagB = "0";
  r.remoteName = ToGbk(remote);
  r.identity = "23001155798wlodl";
  r.time = "20100506134820";
  r.code = "00000000";
  r.reserve = std::string(48, '0');
  r.localPath = local;  // a path of this system, not text for the server
  return r;
}

bool IsFailure(const std::string& result) {
  using namespace ftp_result;
  for (const char* code : {kNoConnection, kSendFailed, kNoAnswer, kBadDirection, kRefused,
                           kTooLarge, kIncomplete, kBadAnswer, kLocalFile})
    if (result == code) return true;
  return false;
}

int RunFtp(Context& ctx, const std::vector<std::string>& args) {
  std::size_t at = 0;
  if (args.size() >= 2 && args[0] == "--port") {
    ctx.globals->setvalue(gv::kFtpPort, args[1]);
    at = 2;
  }
  if (args.size() != at + 3) return Usage();
  const std::string& verb = args[at];
  TransferRequest request;
  if (verb == "put") {
    std::error_code ec;
    auto size = std::filesystem::file_size(args[at + 1], ec);
    if (ec) {
      std::fprintf(stderr, "vedra-cli: %s: %s\n", args[at + 1].c_str(), ec.message().c_str());
      return 1;
    }
    request = FormRequest("0", args[at + 2], args[at + 1]);
    request.size = std::to_string(size);
  } else if (verb == "get") {
    request = FormRequest("1", args[at + 1], args[at + 2]);
    request.size = "24";
  } else {
    return Usage();
  }
  TFrameFtpSmsGw ftp(ctx.globals);
  std::string result = ftp.TransferFile(request);
  PrintGbk(result);
  return IsFailure(result) ? 1 : 0;
}

}  // namespace
VEDRA_CLI_COMMAND("ftp", "ftp [--port N] put LOCAL REMOTE | get REMOTE LOCAL   one file transfer",
                  RunFtp);
}  // namespace vedra::cli
