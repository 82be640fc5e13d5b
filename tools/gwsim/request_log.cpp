/*
 * Writes one JSON line per received request to a log that is only appended to. RequestLogLine
 * builds the line from the request, the operation name that FindOperation gives for its command,
 * and a local timestamp with milliseconds. RequestLog::Append stamps and formats the line, then
 * writes it under a mutex.
 */
#include "request_log.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include "operations.h"
#include "platform/codec.h"

namespace vedra::gwsim {
namespace {

// Local time in ISO form, with a three-digit millisecond part taken from the same clock reading.
std::string Now() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[40];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  std::snprintf(text + n, sizeof text - n, ".%03d", static_cast<int>(millis));
  return text;
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04X", c);
          out += escaped;
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

std::string RequestLogLine(const ReceivedRequest& r, const std::string& time) {
  char command[16];
  std::snprintf(command, sizeof command, "%08X", r.command);
  const Operation* op = FindOperation(r.command);
  // The number and fields are converted from GBK first, and an unknown command is logged as
  // "unknown" next to its eight-digit hex code.
  std::string line = "{\"time\":" + JsonString(time) + ",\"command\":" + JsonString(command) +
                     ",\"operation\":" + JsonString(op ? op->name : "unknown") +
                     ",\"serial\":" + std::to_string(r.serial) +
                     ",\"number\":" + JsonString(FromGbk(r.number)) + ",\"fields\":[";
  for (std::size_t i = 0; i < r.fields.size(); ++i) {
    if (i) line += ',';
    line += JsonString(FromGbk(r.fields[i]));
  }
  return line + "],\"result\":" + JsonString(r.resultCode) + "}";
}

std::unique_ptr<RequestLog> RequestLog::Open(const std::string& path, std::string& error) {
  // The file is opened in append mode, so a restart adds to the existing log.
  std::FILE* file = std::fopen(path.c_str(), "ab");
  if (!file) {
    error = "cannot open the request log " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<RequestLog>(new RequestLog(file));
}

RequestLog::~RequestLog() { std::fclose(file_); }

void RequestLog::Append(const ReceivedRequest& request) {
  // The line is built before the lock is taken, and each write is flushed so the file holds every
  // request logged so far.
  const std::string line = RequestLogLine(request, Now()) + "\n";
  std::lock_guard lock(mutex_);
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fflush(file_);
}

}  // namespace vedra::gwsim
