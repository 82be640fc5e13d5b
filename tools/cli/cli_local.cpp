// "vedra-cli local OPERATION ARG...": one operation of the local store of the program folder.
#include <cstdio>

#include "cli.h"
#include "localdata/local_ops.h"
#include "localdata/local_store.h"
#include "platform/codec.h"

namespace vedra::cli {
namespace {

int Usage() {
  std::fprintf(stderr, "usage: vedra-cli [--home DIR] local OPERATION ARG...\n");
  for (const localdata::OpSpec& op : localdata::AllOps()) {
    std::string args;
    for (const std::string& a : op.arguments) args += " " + a;
    std::fprintf(stderr, "  %s%s\n", op.name, args.c_str());
  }
  return 2;
}

int RunLocal(Context& ctx, const std::vector<std::string>& args) {
  if (args.empty()) return Usage();
  const localdata::OpSpec* op = localdata::FindOp(args.front());
  if (!op) {
    std::fprintf(stderr, "vedra-cli: no local operation '%s'\n", args.front().c_str());
    return Usage();
  }
  // Joined as the operation itself joins them, so a wrong count answers "参数错误".
  std::string joined;
  for (std::size_t i = 1; i < args.size(); ++i) joined += (i > 1 ? "|" : "") + ToGbk(args[i]);
  try {
    TFrameLocalDataSmsGw store(ctx.programFolder);
    std::string reply;
    store.ExecuteLocalOp(op->code, joined, reply);
    PrintGbk(reply);
    return reply.starts_with("00000000") ? 0 : 1;
  } catch (const LocalStoreError& e) {
    std::fprintf(stderr, "vedra-cli: %s\n", e.what());
    return 1;
  }
}

}  // namespace
VEDRA_CLI_COMMAND("local", "local OPERATION ARG...  one operation of the local store (help: local)",
                  RunLocal);
}  // namespace vedra::cli
