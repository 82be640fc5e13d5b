#include "gateway/reply_reader.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vedra {

namespace {

// Hands out the source's bytes in runs; refills only when all have been consumed.
class BufferedSource {
 public:
  explicit BufferedSource(const ReplySource& source) : source_(source) {}

  // The bytes available now, at least one; empty when the source has ended.
  std::string_view Available() {
    if (pos_ == end_) {
      const int got = source_(buffer_.data(), static_cast<int>(buffer_.size()));
      if (got <= 0) return {};
      pos_ = 0;
      end_ = static_cast<std::size_t>(got);
    }
    return {buffer_.data() + pos_, end_ - pos_};
  }
  void Consume(std::size_t count) { pos_ += count; }

 private:
  const ReplySource& source_;
  std::array<char, 16384> buffer_;  // not cleared: only bytes the source wrote are read
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
};

}  // namespace

std::optional<std::string> ReadReplyBody(const ReplySource& source) {
  BufferedSource in(source);

  // Header block: only the last four bytes matter, kept as one number.
  std::uint32_t last4 = 0;
  std::size_t headerBytes = 0;
  bool headerDone = false;
  while (!headerDone) {
    const std::string_view run = in.Available();
    if (run.empty()) return std::nullopt;
    std::size_t used = 0;
    while (used < run.size()) {
      last4 = (last4 << 8) | static_cast<unsigned char>(run[used]);
      ++used;
      ++headerBytes;
      if ((headerBytes >= 4 && last4 == 0x0D0A0D0Au) || headerBytes == kReplyLineLimit) {
        headerDone = true;
        break;
      }
    }
    in.Consume(used);
  }

  // Body line: up to and including the first CR LF, at most kReplyLineLimit bytes.
  std::string line;
  bool lineDone = false;
  while (!lineDone) {
    const std::string_view run = in.Available();
    if (run.empty()) return std::nullopt;
    const std::size_t room = kReplyLineLimit - line.size();
    std::string_view take = run.substr(0, room);
    // A CR LF may straddle two runs: the CR already in the line, the LF first in this run.
    if (!line.empty() && line.back() == '\r' && take.front() == '\n') {
      take = take.substr(0, 1);
      lineDone = true;
    } else if (const std::size_t at = take.find("\r\n"); at != std::string_view::npos) {
      take = take.substr(0, at + 2);
      lineDone = true;
    }
    line.append(take);
    in.Consume(take.size());
    if (line.size() == kReplyLineLimit) lineDone = true;
  }

  // The body is what precedes the first zero byte, and it must end with CR LF.
  if (const std::size_t zero = line.find('\0'); zero != std::string::npos) line.resize(zero);
  if (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0) return std::string();
  line.resize(line.size() - 2);
  return line;
}

}  // namespace vedra
