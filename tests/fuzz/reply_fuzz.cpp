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
#include "platform/codec.h"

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

// Where the separators stand, found by the plain walk over the characters one by one.
std::vector<std::size_t> SeparatorsByWalk(std::string_view text, char separator) {
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < text.size(); i += vedra::GbkCharLength(text, i))
    if (text[i] == separator) at.push_back(i);
  return at;
}

// FindSeparator (which searches ahead and steps back only where it must) agrees with the walk,
// and the fields joined again give the text back.
void CheckFields(std::string_view text) {
  for (const char separator : {'|', '5', '#'}) {
    std::vector<std::size_t> found;
    for (std::size_t at = vedra::FindSeparator(text, {&separator, 1}); at != std::string::npos;
         at = vedra::FindSeparator(text, {&separator, 1}, at + 1))
      found.push_back(at);
    Check(found == SeparatorsByWalk(text, separator));
  }
  const std::vector<std::string> fields = vedra::SplitKeepingLast(text, "|");
  std::string joined;
  for (std::size_t i = 0; i < fields.size(); ++i) (joined += i ? "|" : "") += fields[i];
  Check(joined == text);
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
