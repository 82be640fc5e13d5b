/*
 * Turns a Reply into the bytes a client reads. ReplyText lays out the signed text, BodyLine
 * compresses it and Base64-encodes it behind the result code, and EncodeBody uses both to get a
 * body line within kMaxBodyLine. A list reply that is too long loses records from its end until
 * the line fits, and its head counts the records that are actually sent.
 */
#include "reply_codec.h"

#include "gateway/wire_codec.h"
#include "request_codec.h"

namespace vedra::gwsim {

Reply CodeOnly(std::string code) {
  Reply r;
  r.code = std::move(code);
  return r;
}

std::string ReplyText(const Reply& reply, const std::string& number, const std::string& timestamp,
                      std::size_t recordCount) {
  std::string rest;
  if (reply.paging) {
    const Paging& p = *reply.paging;
    rest = "|" + std::to_string(p.page) + "#" + std::to_string(p.size) + "#" +
           std::to_string(recordCount) + "#" + std::to_string(p.total);
  } else if (reply.head) {
    rest = "|" + *reply.head;
  }
  // Only the first recordCount records are written, which lets EncodeBody try shorter replies.
  for (std::size_t i = 0; i < recordCount && i < reply.records.size(); ++i)
    rest.append("|").append(reply.records[i]);
  // The reply is signed like a request, over everything after the timestamp.
  std::string data = rest.empty() ? rest : rest.substr(1);
  return Signature(number, timestamp, data) + "|" + number + "|" + timestamp + rest;
}

std::string BodyLine(const std::string& code, const std::string& text) {
  return "x:" + code + ":" + Base64Encode(ZlibDeflate(text));
}

std::string EncodeBody(const Reply& reply, const std::string& number,
                       const std::string& timestamp) {
  auto body = [&](std::size_t n) {
    return BodyLine(reply.code, ReplyText(reply, number, timestamp, n));
  };
  std::size_t all = reply.records.size();
  std::string line = body(all);
  if (line.size() <= kMaxBodyLine || !reply.paging) return line;
  // The largest record count that still fits; zero records always do.
  std::size_t lo = 0, hi = all;
  std::string fitting = body(0);
  while (hi - lo > 1) {
    std::size_t mid = lo + (hi - lo) / 2;
    std::string candidate = body(mid);
    if (candidate.size() <= kMaxBodyLine) {
      lo = mid;
      fitting = std::move(candidate);
    } else {
      hi = mid;
    }
  }
  return fitting;
}

// Built once on the first call and shared by every reply after that.
const std::string& ReplyHeader() {
  static const std::string header =
      "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=GBK\r\nConnection: close\r\n\r\n";
  return header;
}

std::string PadBody(const std::string& body, std::size_t length) {
  if (body.size() >= length) return body;
  // The client ignores the piece before the first ":", so it can be any length.
  return std::string(length - body.size(), 'x') + body;
}

}  // namespace vedra::gwsim
