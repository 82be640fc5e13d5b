#include <gtest/gtest.h>

#include <random>

#include "gateway/wire_codec.h"

using namespace vedra;

TEST(WireCodec, Base64OfTheStandardVectors) {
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
  for (std::size_t i = 0; i < encoded.size(); i += 76) broken += encoded.substr(i, 76) + "\r\n ";
  EXPECT_EQ(Base64Decode(broken), bytes);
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
  ASSERT_GE(stream.size(), 6u);
  // Header of a 32 KB window, deflate method, default level: 0x78 0x9C.
  EXPECT_EQ(static_cast<unsigned char>(stream[0]), 0x78);
  EXPECT_EQ(static_cast<unsigned char>(stream[1]), 0x9C);
  EXPECT_EQ(ZlibInflate(stream, 1024), text);
  EXPECT_EQ(ZlibInflate(ZlibDeflate(""), 0), "");
}

TEST(WireCodec, InflateRefusesIncompleteStreamsAndOutputOverTheCeiling) {
  const std::string big(100000, '0');
  const std::string stream = ZlibDeflate(big);
  EXPECT_EQ(ZlibInflate(stream, big.size()), big);
  EXPECT_EQ(ZlibInflate(stream, big.size() - 1), std::nullopt);
  EXPECT_EQ(ZlibInflate(stream.substr(0, stream.size() - 1), big.size()), std::nullopt);
  EXPECT_EQ(ZlibInflate(stream.substr(0, stream.size() / 2), big.size()), std::nullopt);
  EXPECT_EQ(ZlibInflate("", 100), std::nullopt);
  EXPECT_EQ(ZlibInflate("not a stream", 100), std::nullopt);
  // Bytes after the end of the stream do not matter.
  EXPECT_EQ(ZlibInflate(stream + "trailing", big.size()), big);
}
