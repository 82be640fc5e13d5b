// "vedra-cli gw OPERATION FIELD...": one gateway operation, its reply string printed.
#include <cstdio>

#include "cli.h"
#include "gateway/operation_catalogue.h"
#include "gateway/tcp_sms_gw.h"
#include "platform/codec.h"

namespace vedra::cli {
namespace {

// Gives the operation's name followed by its parameter names, each after a space, so an operation
// with parameters A and B yields "name A B"; used for both the full list and the single usage
// line.
std::string OperationLine(const GatewayOperation& op) {
  std::string line = op.name;
  for (const char* p : op.parameters) line += std::string(" ") + p;
  return line;
}

int Usage() {
  std::fprintf(stderr, "usage: vedra-cli [--server HOST:PORT] [--isdn N] gw OPERATION FIELD...\n");
  for (const GatewayOperation& op : GatewayOperations())
    std::fprintf(stderr, "  %s\n", OperationLine(op).c_str());
  return 2;
}

// Looks up the operation by the first argument, checks the field count exactly against the
// catalogue, converts each field from UTF-8 to GBK and calls the operation on a gateway built from
// the shared globals.
int RunGateway(Context& ctx, const std::vector<std::string>& args) {
  if (args.empty()) return Usage();
  const GatewayOperation* op = FindGatewayOperation(args.front());
  if (!op) {
    std::fprintf(stderr, "vedra-cli: no gateway operation '%s'\n", args.front().c_str());
    return Usage();
  }
  // args is known to be non-empty here, so args.size() - 1 cannot wrap around.
  if (args.size() - 1 != op->parameters.size()) {
    std::fprintf(stderr, "vedra-cli: %s takes %zu fields, not %zu\n", op->name,
                 op->parameters.size(), args.size() - 1);
    std::fprintf(stderr, "usage: vedra-cli gw %s\n", OperationLine(*op).c_str());
    return 2;
  }
  std::vector<std::string> fields;
  for (std::size_t i = 1; i < args.size(); ++i) fields.push_back(ToGbk(args[i]));
  TFrameTcpSmsGw gateway(ctx.globals);
  std::string reply = op->call(gateway, fields);
  PrintGbk(reply);
  // Only a reply beginning with the success code exits 0; any other reply, a refusal included,
  // exits 1.
  return reply.starts_with(kResultSuccess) ? 0 : 1;
}

}  // namespace
VEDRA_CLI_COMMAND(
    "gw", "gw OPERATION FIELD...   one gateway operation; exit 0 on \"00000000\" (list: gw)",
    RunGateway);
}  // namespace vedra::cli
