#pragma once
// A bare socket client for the simulator's tests: it builds requests and reads replies byte for
// byte, independent of the program's own gateway client.
#include <optional>
#include <string>
#include <vector>

namespace gwtest {

// "GET /webcgi?CODE:SERIAL:PAYLOAD HTTP/1.1" CR LF CR LF, signed; a wrong signature on request.
std::string RequestLine(unsigned command, unsigned long serial, const std::string& number,
                        const std::string& timestamp, const std::string& data,
                        bool wrongSignature = false);

struct Received {
  std::string bytes;
  bool closedByServer = false;  // end of stream seen before the time ran out
  long firstByteMs = -1;        // -1: no byte came
  long totalMs = 0;
};
// Connects, sends bytes and reads until the server closes or maxBytes arrived or waitMs pass.
Received Exchange(int port, const std::string& bytes, int waitMs = 5000,
                  std::size_t maxBytes = 1 << 24);

struct Parsed {
  std::string header;  // up to and including the first CR LF CR LF
  std::string body;    // the body line without CR LF
  std::string code;
  std::optional<std::string> text;  // the inflated data
  std::string reply;                // "code|field|...|" as a client builds it
};
std::optional<Parsed> Parse(const std::string& bytes);

// One request with a valid signature; the reply string, or "" when there was none.
std::string Call(int port, unsigned command, const std::string& number, const std::string& data);

std::vector<std::string> Split(const std::string& text, char separator);

}  // namespace gwtest
