/*
 * Tests the reader that pulls a reply body line out of a byte stream, the parser that turns that
 * line into a reply string, and the field and column splitters. ReadReplyBody takes bytes from a
 * ReplySource callback, skips the header block up to its empty line and returns the body up to CR
 * LF. Stream feeds bytes in runs of a chosen length, so each result can be checked for every way
 * the bytes might arrive. ParseReply takes "prefix:code:base64 of zlib data", inflates it, drops
 * the first three "|" fields and returns the code followed by each remaining field, each with a
 * trailing "|".
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "gateway/reply_format.h"
#include "gateway/reply_reader.h"
#include "gateway/wire_codec.h"
#include "gateway_test_server.h"
#include "localdata/gbk_names.h"
#include "localdata/split.h"

using namespace vedra;

namespace {

// A stream that delivers `bytes` in runs of at most `run` bytes, then ends.
struct Stream {
  std::string bytes;
  // Largest number of bytes handed over per call; the default is large enough to deliver every
  // test input at once.
  std::size_t run = 1 << 20;
  // Read position in bytes; calls counts how often the reader asked for more.
  std::size_t at = 0;
  int calls = 0;
  ReplySource Source() {
    // The callback captures this, so the Stream must outlive the source it returns.
    return [this](char* buffer, int size) {
      ++calls;
      // n is the smallest of the run length, the bytes left and the buffer size. Once everything
      // is delivered it returns 0, which the reader sees as the stream ending.
      const std::size_t n = std::min({run, bytes.size() - at, static_cast<std::size_t>(size)});
      std::copy_n(bytes.data() + at, n, buffer);
      at += n;
      return static_cast<int>(n);
    };
  }
};

std::optional<std::string> Read(const std::string& bytes, std::size_t run = 1 << 20) {
  Stream s{bytes, run};
  return ReadReplyBody(s.Source());
}

// A status line plus the empty line: 19 bytes, the smallest header block.
const std::string kHeader = "HTTP/1.1 200 OK\r\n\r\n";

}  // namespace

TEST(GatewayReplyReader, StopsAtTheEndsWhateverTheRunsOfTheStream) {
  const std::string wire = kHeader + "x:00000000:QUJD\r\nafter the body line";
  // The 19-byte header ends inside runs of 17 to 20, and the trailing text checks that reading
  // stops at the first CR LF.
  for (const std::size_t run : {1, 2, 3, 5, 17, 18, 19, 20, 4096}) {
    EXPECT_EQ(Read(wire, run), "x:00000000:QUJD") << "runs of " << run;
  }
}

TEST(GatewayReplyReader, LimitsAndStopConditions) {
  struct Case {
    const char* name;
    std::string wire;
    std::optional<std::string> body;
  };
  const std::string full10238(10238, 'A');
  // 10238 characters is the longest body accepted. A longer body, or no CR LF within 10240 bytes,
  // yields an empty string rather than nullopt. After 10240 header bytes without an empty line,
  // the next line is read as the body. Closing the stream before a complete line yields nullopt.
  const Case cases[] = {
      {"body of 10238 characters", kHeader + full10238 + "\r\n", full10238},
      {"body of 10239 characters", kHeader + std::string(10239, 'A') + "\r\n", ""},
      {"body without CR LF in 10240 bytes", kHeader + std::string(20000, 'A'), ""},
      {"header of 10240 bytes without an empty line, then the body",
       std::string(10240, 'h') + "x:1:2\r\n", "x:1:2"},
      {"the empty line completing at byte 10240", std::string(10236, 'h') + "\r\n\r\nb\r\n", "b"},
      {"a zero byte before CR LF", kHeader + std::string("ab\0cd\r\n", 7), ""},
      {"CR LF alone", kHeader + "\r\n", ""},
      {"a lone LF after the header is not CR LF", kHeader + "\nab\r\n", "\nab"},
      {"closed inside the header", "HTTP/1.1 200 OK\r\n", std::nullopt},
      {"closed before the body", kHeader, std::nullopt},
      {"closed inside the body", kHeader + "x:0000", std::nullopt},
      {"closed after a CR", kHeader + "x:0000\r", std::nullopt},
  };
  for (const Case& c : cases) {
    // Every case is read both in one run and in runs of 7 bytes.
    for (const std::size_t run : {std::size_t{1} << 20, std::size_t{7}}) {
      EXPECT_EQ(Read(c.wire, run), c.body) << c.name << ", runs of " << run;
    }
  }
}

TEST(GatewayReplyReader, ReadsInRunsNotBytes) {
  Stream s{kHeader + std::string(8000, 'A') + "\r\n"};
  ASSERT_TRUE(ReadReplyBody(s.Source()));
  // An 8000-byte body arriving in at most two calls shows the reader asks for large blocks, not
  // single bytes.
  EXPECT_LE(s.calls, 2);
}

TEST(GatewayParseReply, TurnsBodyLinesIntoReplyStrings) {
  const auto body = [](const std::string& code, const std::string& text) {
    std::string line = gwtest::BodyLine(code, text);
    // Strips the trailing CR LF that BodyLine adds, leaving the line as ReadReplyBody would return
    // it.
    return line.substr(0, line.size() - 2);
  };
  struct Case {
    const char* name;
    std::string body;
    std::string reply;
  };
  const Case cases[] = {
      {"head record and one record", body("00000000", "s|n|t|h0#h1#h2#5|r1c0#r1c1"),
       "00000000|h0#h1#h2#5|r1c0#r1c1|"},
      {"no fields", body("00000025", "s|n|t"), "00000025|"},
      {"an empty last piece is dropped", body("00000000", "s|n|t|h|"), "00000000|h|"},
      {"empty fields inside are kept", body("00000000", "s|n|t||x"), "00000000||x|"},
      {"no second colon: empty code", "x:" + Base64Encode(ZlibDeflate("s|n|t|h")), "|h|"},
      {"the text before the first colon is ignored",
       "anything at all:00000001:" + Base64Encode(ZlibDeflate("s|n|t")), "00000001|"},
      {"data with line breaks inside",
       "x:00000000:" +
           [] {
             std::string b = Base64Encode(ZlibDeflate("s|n|t|" + std::string(300, 'z')));
             // A CR LF placed inside the base64 text after its tenth character must not change the
             // parsed reply.
             return b.substr(0, 10) + "\r\n" + b.substr(10);
           }(),
       "00000000|" + std::string(300, 'z') + "|"},
      {"empty", "", ""},
      {"no colon", "abc", ""},
      {"empty data", "x:00000000:", ""},
      {"data that is no zlib stream", "x:00000000:" + Base64Encode("plain text"), ""},
      {"a truncated stream", "x:00000000:" + Base64Encode(ZlibDeflate("s|n|t|h").substr(0, 5)), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseReply(c.body), c.reply) << c.name;
}

// A record whose name holds the "|" byte inside a character (珅 is AB 7C) stays one record, and
// its columns stay in place.
TEST(GatewayParseReply, NamesHoldingTheBarByteStayInTheirRecord) {
  for (const std::string& name : gbktest::NamesWithBarBytes()) {
    SCOPED_TRACE(FromGbk(name));
    const std::string record = "7#13800138000#" + name + "#20240105093000#3";
    const std::string line =
        "x:00000000:" +
        Base64Encode(ZlibDeflate("s|n|t|1#20#2#2|" + record + "|8#13800138000#x#t#0"));
    // The reply is the code, the head record and two records, each followed by "|"; SplitFields
    // drops the trailing empty piece, leaving four fields.
    const std::string reply = ParseReply(line);
    EXPECT_EQ(reply, "00000000|1#20#2#2|" + record + "|8#13800138000#x#t#0|");
    const std::vector<std::string> fields = SplitFields(reply);
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(SplitColumns(fields[2]),
              (std::vector<std::string>{"7", "13800138000", name, "20240105093000", "3"}));
    EXPECT_EQ(SplitCommas(name + "," + name), (std::vector<std::string>{name, name}));
  }
}

TEST(GatewayParseReply, DataInflatingPastTheCeilingIsUnparsable) {
  // A 7 MB head record compresses into a body line well inside the 10240-byte limit.
  const std::string bomb = "s|n|t|" + std::string(7 << 20, '0');
  // 7 << 20 zero bytes deflate to a line shorter than the 10238-character body limit, so only the
  // inflate ceiling can refuse it.
  const std::string line = "x:00000000:" + Base64Encode(ZlibDeflate(bomb));
  ASSERT_LT(line.size(), 10238u);
  EXPECT_EQ(ParseReply(line), "");
  // The same shape just under the ceiling is still a reply.
  const std::string fits = "s|n|t|" + std::string(kReplyInflateCeiling - 6, '0');
  // fits is exactly kReplyInflateCeiling bytes long and is still accepted. Its reply is code "0"
  // plus "|" (2), the field of ceiling minus 6 bytes, and one closing "|".
  EXPECT_EQ(ParseReply("x:0:" + Base64Encode(ZlibDeflate(fits))).size(), 2 + fits.size() - 6 + 1);
}

TEST(GatewaySplit, ColumnsAndCommasKeepEveryItem) {
  using Items = std::vector<std::string>;
  const std::pair<std::string, Items> columns[] = {
      {"", {""}},
      {"a##b", {"a", "", "b"}},
      {"a#b#", {"a", "b", ""}},
      {"#", {"", ""}},
      {"h0#h1#h2#5", {"h0", "h1", "h2", "5"}},
  };
  // Empty text gives one empty item and a trailing separator gives a trailing empty item. Each
  // splitter splits only on its own separator, as the last two checks show.
  for (const auto& [text, items] : columns) EXPECT_EQ(SplitColumns(text), items) << text;
  EXPECT_EQ(SplitCommas("1,,2,"), (Items{"1", "", "2", ""}));
  EXPECT_EQ(SplitCommas("a#b"), (Items{"a#b"}));
  EXPECT_EQ(SplitColumns("a,b"), (Items{"a,b"}));
}

TEST(GatewaySplit, TextBeforeParen) {
  // Keeps the text before the first "("; without one, the whole text is kept, and "a(b(c)" gives
  // "a".
  EXPECT_EQ(TextBeforeParen("13912345678(张三)"), "13912345678");
  EXPECT_EQ(TextBeforeParen("abc"), "abc");
  EXPECT_EQ(TextBeforeParen("(x)"), "");
  EXPECT_EQ(TextBeforeParen("a(b(c)"), "a");
}
