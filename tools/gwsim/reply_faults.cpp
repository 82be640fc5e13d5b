#include "reply_faults.h"

#include "gateway/wire_codec.h"

namespace vedra::gwsim {
namespace {
// A header block of exactly the client's limit in which no empty line occurs: one long header
// line fills it up, and it ends with a single CR LF.
std::string HeaderWithoutBlankLine() {
  std::string header = "HTTP/1.1 200 OK\r\nX-Filler: ";
  header.append(kHeaderBlockLimit - header.size() - 2, 'f');
  return header + "\r\n";
}

std::size_t ValueOr(int value, std::size_t fallback) {
  return value > 0 ? static_cast<std::size_t>(value) : fallback;
}
}  // namespace

Delivery PlanDelivery(const FaultSetting& fault, const Reply& reply, const std::string& number,
                      const std::string& timestamp) {
  Delivery d;
  std::string header = ReplyHeader();
  std::string body;
  switch (fault.fault) {
    case Fault::GarbageBody:
      body = "abc";
      break;
    case Fault::BadInflate:
      // Valid Base64 whose bytes start with no zlib header.
      body = "x:" + reply.code + ":" + Base64Encode("this is not a zlib stream");
      break;
    case Fault::CompressionBomb:
      body = BodyLine(reply.code,
                      "s|n|t|" + std::string(ValueOr(fault.value, kDefaultBombBytes), '0'));
      break;
    case Fault::OversizeBody:
      body =
          PadBody(EncodeBody(reply, number, timestamp), ValueOr(fault.value, kDefaultOversizeBody));
      break;
    case Fault::BodyOfLength:
      body = PadBody(EncodeBody(reply, number, timestamp), ValueOr(fault.value, kMaxBodyLine));
      break;
    case Fault::HeaderWithoutBlankLine:
      header = HeaderWithoutBlankLine();
      body = EncodeBody(reply, number, timestamp);
      break;
    default:
      body = EncodeBody(reply, number, timestamp);
      break;
  }
  d.bytes = header + body + "\r\n";
  switch (fault.fault) {
    case Fault::Delay:
      d.delayMs = fault.value > 0 ? fault.value : kDefaultDelayMs;
      break;
    case Fault::CloseWithoutReply:
      d.closeWithoutReply = true;
      break;
    case Fault::StallAfterFirstByte:
      d.stallAfterFirstByte = true;
      d.stallMs = fault.value;
      break;
    default:
      break;
  }
  return d;
}

}  // namespace vedra::gwsim
