// Fuzzes what the client does with the bytes a server sends back: the header block and body
// line read off the stream, and the body line turned into a reply string. The buffered reader is
// checked against a byte-at-a-time reading of the same stream.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gateway/reply_format.h"
#include "gateway/reply_reader.h"
#include "localdata/split.h"

namespace {

constexpr std::size_t kLimit = vedra::kReplyLineLimit;

// The reading as the protocol describes it: one byte per receive.
std::optional<std::string> ReadByteByByte(std::string_view stream) {
  std::size_t at = 0;
  const auto next = [&](char& c) {
    if (at == stream.size()) return false;
    c = stream[at++];
    return true;
  };
  std::string header;
  char c;
  while (header.size() < kLimit) {
    if (!next(c)) return std::nullopt;
    header += c;
    if (header.size() >= 4 && header.compare(header.size() - 4, 4, "\r\n\r\n") == 0) break;
  }
  std::string line;
  while (line.size() < kLimit) {
    if (!next(c)) return std::nullopt;
    line += c;
    if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) break;
  }
  line = line.substr(0, line.find('\0'));
  if (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0) return std::string();
  line.resize(line.size() - 2);
  return line;
}

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// The fields joined again give the text back, none holds a "|" character of its own, and
// without bytes of double-byte characters the cut is the plain byte cut.
void CheckFields(std::string_view text) {
  const std::vector<std::string> fields = vedra::SplitKeepingLast(text, "|");
  std::string joined;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) joined += '|';
    joined += fields[i];
    Check(vedra::FindSeparator(fields[i], "|") == std::string::npos);
  }
  Check(joined == text);
  const auto bars = static_cast<std::size_t>(std::count(text.begin(), text.end(), '|'));
  Check(fields.size() <= bars + 1);
  if (std::none_of(text.begin(), text.end(), [](char c) { return c & 0x80; }))
    Check(fields.size() == bars + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the size of the runs in which the stream arrives.
  const std::size_t run = data[0] == 0 ? 1 : data[0];
  const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::size_t at = 0;
  const vedra::ReplySource source = [&](char* buffer, int room) {
    const std::size_t n = std::min({run, stream.size() - at, static_cast<std::size_t>(room)});
    std::memcpy(buffer, stream.data() + at, n);
    at += n;
    return static_cast<int>(n);
  };
  const std::optional<std::string> body = vedra::ReadReplyBody(source);
  Check(body == ReadByteByByte(stream));
  if (body) {
    Check(body->size() <= kLimit - 2);
    const std::string reply = vedra::ParseReply(*body);
    Check(reply.empty() || reply.back() == '|');
  }

  // The parser alone, on the raw bytes, and the splits of what it gives.
  const std::string reply = vedra::ParseReply(stream);
  Check(reply.empty() || reply.back() == '|');
  const auto columns = vedra::SplitColumns(reply);
  Check(!columns.empty());
  Check(static_cast<std::size_t>(std::count(reply.begin(), reply.end(), '#')) + 1 ==
        columns.size());
  CheckFields(reply);
  CheckFields(stream);
  vedra::SplitCommas(stream);
  vedra::TextBeforeParen(stream);
  return 0;
}
