#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gateway/reply_format.h"
#include "gateway/wire_codec.h"
#include "localdata/split.h"

using namespace vedra;

// The reply string keeps the inflated text after its third field as it stands where that is
// safe, and splits it otherwise; both ways must give what splitting the whole text into fields
// and joining the fourth on gives, with whatever rule the field splitting follows. The cases put
// bytes of double-byte characters where a byte-wise and a character-wise cut could differ.
TEST(GatewayParseReply, ReplyFieldsAreThoseOfTheSplitText) {
  const std::string shen = "\xAB\x7C";  // a character whose second byte is "|"
  const std::string he = "\xBA\xCD";
  const std::vector<std::string> texts = {
      "s|n|t|a#b|c",
      "s|n|t|a#b|c|",
      "s|n|t||",
      "s|n|t|",
      "s|n|t",
      "s|n",
      "",
      "s|n|t|||x||",
      "s|n|t|" + he + shen,
      "s|n|t|" + he + shen + "|",
      "s|n|t|" + shen + "|x",
      "s|n|t|x" + shen,
      "s|n|t|" + std::string("\x81\x30\x81\x7C", 4),
      "s|n" + shen + "|t|x|y",
      "s|" + he + "|t|x",
      "s" + shen + "n|t|x|y|",
      "\xAB|n|t|x",
  };
  for (const std::string& text : texts) {
    const std::vector<std::string> fields = SplitFields(text);
    std::string expected = "00000000|";
    for (std::size_t i = 3; i < fields.size(); ++i) expected += fields[i] + "|";
    EXPECT_EQ(ParseReply("x:00000000:" + Base64Encode(ZlibDeflate(text))), expected)
        << testing::PrintToString(text);
  }
}
