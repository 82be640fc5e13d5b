// "vedra-cli ftp put LOCAL REMOTE" and "ftp get REMOTE LOCAL": one file transfer, with the
// header values the network settings form sends. Prints the result; exits 0 only when a
// download was written or the server accepted an upload with "00000000".
#include <cstdio>
#include <filesystem>
#include <utility>

#include "app/global_var.h"
#include "cli.h"
#include "gateway/ftp_sms_gw.h"
#include "gateway/tcp_sms_gw.h"
#include "netset/pro_set.h"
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

// What the transfer client's own results mean, for the line on stderr.
const char* ClientResultText(const std::string& result) {
  using namespace ftp_result;
  static const std::pair<const char*, const char*> kTexts[] = {
      {kNoConnection, "no connection to the server"},
      {kSendFailed, "sending failed"},
      {kNoAnswer, "the server did not answer in time"},
      {kBadDirection, "unknown direction"},
      {kRefused, "the server refused the download"},
      {kTooLarge, "the file is larger than 131072 bytes"},
      {kIncomplete, "the download ended before all bytes arrived"},
      {kBadAnswer, "the server's answer was not understood"},
      {kLocalFile, "the local file cannot be read or written"},
      {kNoFinalAnswer, "the connection ended before the server's final answer"},
  };
  for (const auto& [code, text] : kTexts)
    if (result == code) return text;
  return nullptr;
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
    request = netset::FormRequest("0", ToGbk(args[at + 2]), args[at + 1]);
    request.size = std::to_string(size);
  } else if (verb == "get") {
    request = netset::FormRequest("1", ToGbk(args[at + 1]), args[at + 2]);
    request.size = "24";
  } else {
    return Usage();
  }
  TFrameFtpSmsGw ftp(ctx.globals);
  std::string result = ftp.TransferFile(request);
  PrintGbk(result);
  // A download succeeds with "00"; an upload only with the server's success answer, whatever
  // else it answers (a refusal is the server's answer too).
  const bool done = verb == "put" ? result == kResultSuccess : result == ftp_result::kDownloaded;
  if (const char* text = ClientResultText(result))
    std::fprintf(stderr, "vedra-cli: ftp %s: %s\n", verb.c_str(), text);
  else if (!done)
    std::fprintf(stderr, "vedra-cli: ftp %s: the server answered %s\n", verb.c_str(),
                 FromGbk(result).c_str());
  return done ? 0 : 1;
}

}  // namespace
VEDRA_CLI_COMMAND("ftp", "ftp [--port N] put LOCAL REMOTE | get REMOTE LOCAL   one file transfer",
                  RunFtp);
}  // namespace vedra::cli
