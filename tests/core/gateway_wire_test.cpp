/*
 * Tests the wire codec's Base64, MD5 and zlib helpers: known vectors, a decoder that skips
 * characters outside the alphabet, and an inflater that refuses truncated or foreign streams and
 * any output over its size ceiling. Two randomized tests with fixed seeds compare decoding with a
 * character-by-character reference and probe the ceiling at sizes around the 16384, 32768 and
 * 65536 byte marks.
 */
#include <gtest/gtest.h>

#include <random>

#include "gateway/wire_codec.h"

using namespace vedra;

TEST(WireCodec, Base64OfTheStandardVectors) {
  // The last case contains a zero byte, so its string is built with an explicit length.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xff\xfe\x00", 3), "//4A"},
  };
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(Base64Encode(plain), encoded) << encoded;
    EXPECT_EQ(Base64Decode(encoded), plain) << encoded;
  }
}

TEST(WireCodec, Base64IsOneLineAndDecodingSkipsForeignCharacters) {
  std::string bytes(3000, '\0');
  std::mt19937 random(7);
  for (char& b : bytes) b = static_cast<char>(random());
  const std::string encoded = Base64Encode(bytes);
  EXPECT_EQ(encoded.find_first_of("\r\n"), std::string::npos);
  std::string broken;
  // Breaks the text into 76-character lines, each followed by CR, LF and a space, all of which
  // decoding must skip.
  for (std::size_t i = 0; i < encoded.size(); i += 76) broken += encoded.substr(i, 76) + "\r\n ";
  EXPECT_EQ(Base64Decode(broken), bytes);
  // The byte \x01 and the "!" lie outside the alphabet and are dropped.
  EXPECT_EQ(Base64Decode("Zm9v\x01YmFy!"), "foobar");
}

TEST(WireCodec, Md5OfTheStandardVectors) {
  EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Md5Hex("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
}

TEST(WireCodec, DeflateWritesAZlibStreamThatInflatesBack) {
  const std::string text = "13912345678|20240105093000|a|b";
  const std::string stream = ZlibDeflate(text);
  // A zlib stream holds at least a two-byte header and a four-byte checksum.
  ASSERT_GE(stream.size(), 6u);
  // Header of a 32 KB window, deflate method, default level: 0x78 0x9C.
  EXPECT_EQ(static_cast<unsigned char>(stream[0]), 0x78);
  EXPECT_EQ(static_cast<unsigned char>(stream[1]), 0x9C);
  EXPECT_EQ(ZlibInflate(stream, 1024), text);
  // Empty text inflates within a ceiling of zero bytes.
  EXPECT_EQ(ZlibInflate(ZlibDeflate(""), 0), "");
}

TEST(WireCodec, InflateRefusesIncompleteStreamsAndOutputOverTheCeiling) {
  const std::string big(100000, '0');
  const std::string stream = ZlibDeflate(big);
  EXPECT_EQ(ZlibInflate(stream, big.size()), big);
  // Output one byte over the ceiling fails as a whole: nullopt, not a truncated string.
  EXPECT_EQ(ZlibInflate(stream, big.size() - 1), std::nullopt);
  // Dropping the last byte cuts the checksum, which also makes the stream incomplete.
  EXPECT_EQ(ZlibInflate(stream.substr(0, stream.size() - 1), big.size()), std::nullopt);
  EXPECT_EQ(ZlibInflate(stream.substr(0, stream.size() / 2), big.size()), std::nullopt);
  EXPECT_EQ(ZlibInflate("", 100), std::nullopt);
  EXPECT_EQ(ZlibInflate("not a stream", 100), std::nullopt);
  // Bytes after the end of the stream do not matter.
  EXPECT_EQ(ZlibInflate(stream + "trailing", big.size()), big);
}

// Decoding takes whole groups of four at a time where it can; whatever stands between them (line
// breaks, stray bytes, an early "=") must give what a character-by-character decoder gives.
TEST(WireCodec, Base64DecodingAgreesWithACharacterByCharacterDecoder) {
  // Stops at the first "=", skips every character outside the alphabet, and emits a byte whenever
  // eight bits are buffered.
  const auto reference = [](std::string_view text) {
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (const char ch : text) {
      if (ch == '=') break;
      const std::size_t v = alphabet.find(ch);
      if (v == std::string::npos || ch == '\0') continue;
      buffer = (buffer << 6) | static_cast<unsigned>(v);
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        // For "Zg": Z is 25 and g is 32; after g, 12 bits are held, so bits drops to 4 and (25<<6
        // | 32) >> 4 = 1632 >> 4 = 102, the byte 'f'; the four leftover bits are dropped.
        out += static_cast<char>((buffer >> bits) & 0xFF);
      }
    }
    return out;
  };
  std::mt19937 random(11);
  const std::string foreign = std::string("\r\n \t!-_.*\x80\xff", 12) + std::string(1, '\0');
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(random() % 40, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    std::string text = Base64Encode(bytes);
    // Up to three characters are inserted at random places, one in four of them an "=".
    const int insertions = static_cast<int>(random() % 4);
    for (int i = 0; i < insertions; ++i) {
      const std::size_t at = random() % (text.size() + 1);
      const bool equals = random() % 4 == 0;
      text.insert(at, 1, equals ? '=' : foreign[random() % foreign.size()]);
    }
    // ASSERT stops at the first mismatch and prints the text that caused it.
    ASSERT_EQ(Base64Decode(text), reference(text)) << testing::PrintToString(text);
  }
}

// The output grows as it is inflated; at every size around the steps of its growth a stream
// inflates whole within a ceiling of its size and fails one byte below.
TEST(WireCodec, InflateKeepsTheCeilingAtEverySize) {
  std::mt19937 random(5);
  for (const std::size_t size : {1u, 16383u, 16384u, 16385u, 32768u, 32769u, 65536u, 200000u}) {
    std::string text(size, '\0');
    for (char& c : text) c = "ab|#0123"[random() % 8];
    const std::string stream = ZlibDeflate(text);
    EXPECT_EQ(ZlibInflate(stream, size), text) << size;
    // The ceiling is inclusive: both size and size + 1 succeed, while size - 1 fails.
    EXPECT_EQ(ZlibInflate(stream, size + 1), text) << size;
    EXPECT_EQ(ZlibInflate(stream, size - 1), std::nullopt) << size;
  }
}
