#pragma once
// Reads a gateway reply off a byte stream: a header block ending with an empty line, then one
// body line ending with CR LF. Reads are buffered, but the limits and stop conditions are those
// of a byte-by-byte read: nothing after the body line's CR LF matters.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace vedra {

// The header block and the body line are each read into at most this many bytes.
inline constexpr std::size_t kReplyLineLimit = 10240;

// Fills up to `size` bytes of `buffer`; the count, or 0 when the stream ended, failed or timed
// out.
using ReplySource = std::function<int(char* buffer, int size)>;

// The header block is read until its last four bytes are CR LF CR LF, or until 10240 bytes
// came without them (the body then starts with the next byte). The body line is read until its
// last two bytes are CR LF, at most 10240 bytes. Returns the body line without its CR LF; an
// empty body when it has none within the limit or holds a zero byte before it; nullopt when
// the stream ended before the end of the header block or of the body line.
std::optional<std::string> ReadReplyBody(const ReplySource& source);

}  // namespace vedra
