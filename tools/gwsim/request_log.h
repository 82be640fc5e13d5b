#pragma once
// The request log of `--log FILE`: one JSON object per line and per request, appended and
// flushed as each request is answered, so that a test or a person can follow what a client
// asked while it runs. Texts are UTF-8 (converted from the wire's GBK).
//   {"time":"2026-12-12T20:15:01.123","command":"126C0110","operation":"Login","serial":1,
//    "number":"13800138000","fields":["13800138000","123456","00-1A-2B-3C-4D-5E"],
//    "result":"00000000"}
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "gateway_simulator.h"

namespace vedra::gwsim {

// `text` as a JSON string literal: quotes, backslashes and control characters escaped.
std::string JsonString(std::string_view text);
// The log line of one request (without the newline); `time` as it is to appear.
std::string RequestLogLine(const ReceivedRequest& request, const std::string& time);

class RequestLog {
 public:
  // Opens `path` for appending; null with the reason in `error` when it cannot.
  static std::unique_ptr<RequestLog> Open(const std::string& path, std::string& error);
  ~RequestLog();
  RequestLog(const RequestLog&) = delete;
  RequestLog& operator=(const RequestLog&) = delete;

  void Append(const ReceivedRequest& request);

 private:
  explicit RequestLog(std::FILE* file) : file_(file) {}
  std::mutex mutex_;
  std::FILE* file_;
};

}  // namespace vedra::gwsim
