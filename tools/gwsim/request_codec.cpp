/*
 * Parses a raw request's first line into command, serial and payload, then inflates the payload
 * and splits it into signature, number, timestamp and data fields. Signature computes the same
 * salted MD5 over number, timestamp and data, so DecodeRequest can check a request with it and
 * ReplyText can sign replies with it.
 */
#include "request_codec.h"

#include <charconv>

#include "gateway/wire_codec.h"
#include "localdata/split.h"

namespace vedra::gwsim {
namespace {
// A request payload is a few hundred bytes; this bounds what a hostile one may inflate to.
constexpr std::size_t kPayloadCeiling = 1 << 20;

// True only when the whole non-empty text is a number in base; trailing characters or a value too
// large for T make it fail.
template <typename T>
bool ParseNumber(std::string_view text, int base, T& out) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
  return ec == std::errc() && end == text.data() + text.size();
}
}  // namespace

std::vector<std::string> SplitKeepEmpty(std::string_view text, char separator) {
  return SplitKeepingLast(text, std::string_view(&separator, 1));
}

std::string Signature(std::string_view number, std::string_view timestamp, std::string_view data) {
  std::string input = "kovrap";
  input.append(number).append("|").append(timestamp).append("|").append(data);
  return Md5Hex(input);
}

std::optional<DecodedRequest> DecodeRequest(std::string_view bytes) {
  constexpr std::string_view kPrefix = "GET /webcgi?";
  constexpr std::string_view kSuffix = " HTTP/1.1";
  // Only the first line counts; bytes without a CR LF are taken as one line.
  std::string_view line = bytes.substr(0, bytes.find("\r\n"));
  if (!line.starts_with(kPrefix) || !line.ends_with(kSuffix)) return std::nullopt;
  line.remove_prefix(kPrefix.size());
  line.remove_suffix(kSuffix.size());

  auto colon1 = line.find(':');
  auto colon2 = colon1 == std::string_view::npos ? colon1 : line.find(':', colon1 + 1);
  if (colon2 == std::string_view::npos) return std::nullopt;
  DecodedRequest r;
  std::string_view code = line.substr(0, colon1);
  if (code.size() > 8 || !ParseNumber(code, 16, r.command)) return std::nullopt;
  if (!ParseNumber(line.substr(colon1 + 1, colon2 - colon1 - 1), 10, r.serial)) return std::nullopt;

  // A payload that does not inflate within kPayloadCeiling bytes gives nullopt.
  auto plain = ZlibInflate(Base64Decode(line.substr(colon2 + 1)), kPayloadCeiling);
  if (!plain) return std::nullopt;
  r.plain = std::move(*plain);
  std::string_view rest = r.plain;
  std::string_view head[3];  // signature, number, timestamp
  for (auto& piece : head) {
    auto bar = FindSeparator(rest, "|");
    if (bar == std::string_view::npos) return std::nullopt;
    piece = rest.substr(0, bar);
    rest.remove_prefix(bar + 1);
  }
  r.signature = head[0];
  r.number = head[1];
  r.timestamp = head[2];
  r.data = rest;
  r.fields = SplitKeepEmpty(rest, '|');
  // A wrong signature does not refuse the request; it is only marked, and the caller decides what
  // to do.
  r.signatureOk = r.signature == Signature(r.number, r.timestamp, r.data);
  return r;
}

}  // namespace vedra::gwsim
