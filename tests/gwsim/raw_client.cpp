/*
 * Builds gateway request lines, sends them over a loopback TCP socket and takes the replies apart,
 * without going through the program's own gateway client. RequestLine signs number|timestamp|data
 * with an MD5 digest that starts from a fixed prefix, puts the signature in front, deflates and
 * Base64-encodes the result, and places it after the hex command and the serial. Exchange sends
 * those bytes and collects whatever comes back within a time and size budget. Parse separates the
 * header block from the body line and inflates the data after the body's second colon. Call chains
 * the three with serial 1 and a fixed timestamp.
 */
#include "raw_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "gateway/wire_codec.h"
#include "localdata/split.h"

namespace gwtest {

std::vector<std::string> Split(const std::string& text, char separator) {
  return vedra::SplitKeepingLast(text, std::string_view(&separator, 1));
}

std::string RequestLine(unsigned command, unsigned long serial, const std::string& number,
                        const std::string& timestamp, const std::string& data,
                        bool wrongSignature) {
  std::string signature = vedra::Md5Hex("kovrap" + number + "|" + timestamp + "|" + data);
  // Flipping only the first hex digit, between '0' and '1' either way, makes a signature that
  // surely differs from the right one but keeps its length and form.
  if (wrongSignature) signature[0] = signature[0] == '0' ? '1' : '0';
  std::string plain = signature + "|" + number + "|" + timestamp + "|" + data;
  char head[64];
  // %08X pads the command to eight upper-case hex digits, and 64 bytes hold the fixed text, those
  // digits and any unsigned long serial.
  std::snprintf(head, sizeof head, "GET /webcgi?%08X:%lu:", command, serial);
  return head + vedra::Base64Encode(vedra::ZlibDeflate(plain)) + " HTTP/1.1\r\n\r\n";
}

Received Exchange(int port, const std::string& bytes, int waitMs, std::size_t maxBytes) {
  using Clock = std::chrono::steady_clock;
  Received r;
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A failed connect returns an empty Received, with firstByteMs -1 and closedByServer false;
  // Parse then finds no header, so Call yields "".
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return r;
  }
  auto start = Clock::now();
  auto elapsed = [&] {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
  };
  // MSG_NOSIGNAL makes a send to a peer that has already closed fail instead of raising SIGPIPE
  // and ending the test process; the result is not checked, and reading goes on regardless.
  send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  char buffer[65536];
  while (r.bytes.size() < maxBytes) {
    // All reads share the one waitMs budget, so each poll waits only for the time left, not for
    // waitMs again.
    long left = waitMs - elapsed();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    // Both an orderly close (0) and a receive error end the loop and count as closed by the
    // server.
    if (n <= 0) {
      r.closedByServer = true;
      break;
    }
    // Set only on the first chunk; later chunks leave it alone.
    if (r.firstByteMs < 0) r.firstByteMs = elapsed();
    r.bytes.append(buffer, n);
  }
  r.totalMs = elapsed();
  close(fd);
  return r;
}

std::optional<Parsed> Parse(const std::string& bytes) {
  Parsed p;
  // The header ends at the first blank line, and the body is only what comes before the next CR
  // LF; bytes that lack either give no result at all.
  auto end = bytes.find("\r\n\r\n");
  if (end == std::string::npos) return std::nullopt;
  p.header = bytes.substr(0, end + 4);
  std::string rest = bytes.substr(end + 4);
  auto lineEnd = rest.find("\r\n");
  if (lineEnd == std::string::npos) return std::nullopt;
  p.body = rest.substr(0, lineEnd);
  auto c1 = p.body.find(':');
  auto c2 = c1 == std::string::npos ? c1 : p.body.find(':', c1 + 1);
  // A body with fewer than two colons still returns header and body, but with an empty code, no
  // text and an empty reply.
  if (c2 == std::string::npos) return p;
  p.code = p.body.substr(c1 + 1, c2 - c1 - 1);
  // Inflating is capped at 64 MiB (64 << 20); if it fails, text stays empty and the reply is left
  // "".
  p.text = vedra::ZlibInflate(vedra::Base64Decode(p.body.substr(c2 + 1)), 64u << 20);
  if (!p.text) return p;
  auto fields = Split(*p.text, '|');
  // Dropping the empty piece after the data's final "|" keeps the loop below from writing an extra
  // "|" at the end.
  if (!fields.empty() && fields.back().empty()) fields.pop_back();
  p.reply = p.code + "|";
  // The first three fields are skipped, as the fixture's TextGbk does, so the reply reads
  // code|head|record|...|.
  for (std::size_t i = 3; i < fields.size(); ++i) p.reply += fields[i] + "|";
  return p;
}

std::string Call(int port, unsigned command, const std::string& number, const std::string& data) {
  auto parsed =
      Parse(Exchange(port, RequestLine(command, 1, number, "20240105093000", data)).bytes);
  return parsed ? parsed->reply : "";
}

}  // namespace gwtest
