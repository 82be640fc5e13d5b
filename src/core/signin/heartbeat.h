#pragma once
// The heartbeat's verdict: only the gateway's own answers "signed in elsewhere" and "no such
// user" end the session; success, any other code and every transport failure change nothing,
// and the next tick simply asks again.
#include <string>
#include <string_view>

namespace vedra {

struct HeartbeatVerdict {
  bool signOut = false;
  std::string notice;  // GBK; empty when nothing is shown
};

HeartbeatVerdict JudgeHeartbeat(std::string_view reply);

}  // namespace vedra
