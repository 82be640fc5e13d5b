#pragma once
// The gateway operations by name, for callers that pick one at run time (the command-line
// client): each entry names the method's parameters and calls it with them in order.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vedra {

class TFrameTcpSmsGw;

struct GatewayOperation {
  const char* name;
  std::uint32_t code;
  std::vector<const char*> parameters;
  std::function<std::string(TFrameTcpSmsGw&, const std::vector<std::string>&)> call;
};

// All 27 operations, in order of command code.
const std::vector<GatewayOperation>& GatewayOperations();
// The operation of that name (exact spelling), or null.
const GatewayOperation* FindGatewayOperation(std::string_view name);
// Calls the named operation; nullopt when there is no such operation or the number of
// arguments is not its number of parameters.
std::optional<std::string> CallGatewayOperation(TFrameTcpSmsGw& gateway, std::string_view name,
                                                const std::vector<std::string>& arguments);

}  // namespace vedra
