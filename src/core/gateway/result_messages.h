#pragma once
// What the callers of the gateway operations tell the user for the server's result codes. The
// texts are GBK. Which messages are shown, and what else happens (the heartbeat ending the
// program, the version check staying silent when it ran by itself), is the caller's decision.
#include <cstdint>
#include <string>
#include <string_view>

namespace vedra {

// The message of `resultCode` when it answers the operation `command`; empty when the code has
// no message of its own for that operation.
std::string ResultMessage(std::uint32_t command, std::string_view resultCode);

// The message callers of `command` show for every other failure, transport codes included;
// empty for operations whose callers then show nothing.
std::string GeneralFailureMessage(std::uint32_t command);

// What a caller shows for the reply string of `command`: nothing on success, else the code's
// own message or the general one.
std::string ReplyMessage(std::uint32_t command, std::string_view reply);

}  // namespace vedra
