#include "gateway/wire_codec.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

namespace vedra {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of each byte in the alphabet; -1 for every other byte.
constexpr std::array<signed char, 256> kBase64Values = [] {
  std::array<signed char, 256> values{};
  values.fill(-1);
  for (int i = 0; i < 64; ++i)
    values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
  return values;
}();

// One compressor and one decompressor per thread, reset before each use: a reset stream writes
// exactly what a new one would, without allocating and clearing its ~300 KB of tables again.
class Streams {
 public:
  Streams() = default;
  Streams(const Streams&) = delete;
  Streams& operator=(const Streams&) = delete;
  ~Streams() {
    if (deflater_.state != nullptr) deflateEnd(&deflater_);
    if (inflater_.state != nullptr) inflateEnd(&inflater_);
  }
  z_stream& Deflater() {
    if (deflater_.state == nullptr &&
        deflateInit2(&deflater_, 6, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      deflater_ = z_stream{};
    return deflater_;
  }
  z_stream& Inflater() {
    if (inflater_.state == nullptr && inflateInit2(&inflater_, 15) != Z_OK) inflater_ = z_stream{};
    return inflater_;
  }

 private:
  z_stream deflater_{};
  z_stream inflater_{};
};

// The most output one call of inflate is given room for (its counts are 32 bits).
constexpr std::size_t kMaxInflateRoom = std::size_t{1} << 30;

Streams& ThreadStreams() {
  thread_local Streams streams;
  return streams;
}

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string Base64Decode(std::string_view text) {
  std::string out(text.size() / 4 * 3 + 3, '\0');
  char* write = out.data();
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  unsigned buffer = 0;
  int bits = 0;
  std::size_t i = 0;
  while (i < size) {
    // Four characters of the alphabet in a row, on a group boundary: three bytes at once. A reply
    // is one unbroken line, so nearly all of it goes this way.
    if (bits == 0 && i + 4 <= size) {
      const int a = kBase64Values[in[i]], b = kBase64Values[in[i + 1]],
                c = kBase64Values[in[i + 2]], d = kBase64Values[in[i + 3]];
      if ((a | b | c | d) >= 0) {
        const unsigned v = (static_cast<unsigned>(a) << 18) | (static_cast<unsigned>(b) << 12) |
                           (static_cast<unsigned>(c) << 6) | static_cast<unsigned>(d);
        *write++ = static_cast<char>(v >> 16);
        *write++ = static_cast<char>((v >> 8) & 0xFF);
        *write++ = static_cast<char>(v & 0xFF);
        i += 4;
        continue;
      }
    }
    const unsigned char ch = in[i++];
    if (ch == '=') break;
    const int v = kBase64Values[ch];
    if (v < 0) continue;
    buffer = (buffer << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      *write++ = static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  out.resize(static_cast<std::size_t>(write - out.data()));
  return out;
}

std::string Md5Hex(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  // One digest context per thread, initialised again for each digest.
  thread_local const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(),
                                                                                 EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1) {
    return {};
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

std::string ZlibDeflate(std::string_view bytes) {
  z_stream& zs = ThreadStreams().Deflater();
  if (zs.state == nullptr || deflateReset(&zs) != Z_OK) return {};
  std::string out(deflateBound(&zs, static_cast<uLong>(bytes.size())), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  zs.avail_in = static_cast<uInt>(bytes.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  return rc == Z_STREAM_END ? out : std::string();
}

std::optional<std::string> ZlibInflate(std::string_view bytes, std::size_t ceiling) {
  z_stream& zs = ThreadStreams().Inflater();
  if (zs.state == nullptr || inflateReset(&zs) != Z_OK) return std::nullopt;
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  zs.avail_in = static_cast<uInt>(bytes.size());
  // Inflated straight into the result, which grows until it holds one byte more than the
  // ceiling: filling that byte means the output is over the ceiling.
  const std::size_t limit = ceiling == SIZE_MAX ? ceiling : ceiling + 1;
  std::string out(std::min(limit, std::max<std::size_t>(16384, bytes.size() * 8)), '\0');
  std::size_t produced = 0;
  for (;;) {
    const std::size_t room = std::min<std::size_t>(out.size() - produced, kMaxInflateRoom);
    zs.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
    zs.avail_out = static_cast<uInt>(room);
    const int rc = inflate(&zs, Z_NO_FLUSH);
    produced += room - zs.avail_out;
    if (produced > ceiling) return std::nullopt;
    if (rc == Z_STREAM_END) break;
    // Any other answer, Z_BUF_ERROR included (no progress possible: the input ended before the
    // stream did), means no complete stream.
    if (rc != Z_OK) return std::nullopt;
    if (produced == out.size()) out.resize(std::min(limit, out.size() * 2));
  }
  out.resize(produced);
  return out;
}

}  // namespace vedra
