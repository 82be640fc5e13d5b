#pragma once
// How a gateway reply goes onto the wire, spoiled as the fault switch says.
#include <string>

#include "reply_codec.h"
#include "sim_state.h"

namespace vedra::gwsim {

struct Delivery {
  int delayMs = 0;                   // wait before the first byte
  bool closeWithoutReply = false;    // send nothing at all
  std::string bytes;                 // header block and body line
  bool stallAfterFirstByte = false;  // send one byte, then hold the connection
  int stallMs = 0;                   // how long to hold it; 0: until the client or the server ends
};

constexpr std::size_t kHeaderBlockLimit = 10240;
constexpr int kDefaultDelayMs = 3000;
constexpr std::size_t kDefaultOversizeBody = 16384;
constexpr std::size_t kDefaultBombBytes = 7u << 20;

// number and timestamp fill the reply's first fields.
Delivery PlanDelivery(const FaultSetting& fault, const Reply& reply, const std::string& number,
                      const std::string& timestamp);

}  // namespace vedra::gwsim
