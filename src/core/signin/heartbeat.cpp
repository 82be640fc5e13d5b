/*
 * Takes the reply's code before its first '|', or the whole reply, and signs out only on two
 * codes.
 */
#include "signin/heartbeat.h"

#include "gateway/command_codes.h"
#include "gateway/result_messages.h"

namespace vedra {

HeartbeatVerdict JudgeHeartbeat(std::string_view reply) {
  const std::string_view code = reply.substr(0, reply.find('|'));
  if (code != "00000029" && code != "00001776") return {};
  return {true, ResultMessage(cmd::kHeartbeat, code)};
}

}  // namespace vedra
