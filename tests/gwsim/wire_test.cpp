// What the simulator reads and writes on the gateway port.
#include "gateway/wire_codec.h"
#include "platform/codec.h"
#include "request_codec.h"
#include "sim_fixture.h"

namespace gwtest {
namespace {
// Raw wire command codes, used here without the fixture's lookup by operation name.
constexpr unsigned kAddGroup = 0x126C0403;
constexpr unsigned kListContacts = 0x126C0402;
constexpr unsigned kListGroups = 0x126C0410;
const std::string kDemo = "13800138000";

TEST(RequestCodec, SignatureCoversNumberTimestampAndData) {
  // Pins the digest for a fixed number, timestamp and data, so any change to the text that
  // Signature hashes changes this value.
  EXPECT_EQ(vedra::gwsim::Signature("13912345678", "20240105093000", "a|b"),
            "910f9d2754ece464667e52589a1b22bd");
}

TEST(RequestCodec, DecodesTheRequestLine) {
  // An empty number is accepted, and the data's trailing "|" yields a last field that is empty.
  auto r = vedra::gwsim::DecodeRequest(RequestLine(0x126C0114, 42, "", "20240105093000", "1.02|"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->command, 0x126C0114u);
  EXPECT_EQ(r->serial, 42u);
  EXPECT_EQ(r->number, "");
  EXPECT_TRUE(r->signatureOk);
  EXPECT_EQ(r->fields, (std::vector<std::string>{"1.02", ""}));
}

TEST(RequestCodec, RefusesWhatIsNoRequest) {
  const std::string payload =
      vedra::Base64Encode(vedra::ZlibDeflate("sig|13800138000|20240105093000|x"));
  // These cases are empty bytes, a path without "/webcgi?", no payload part, a serial that is not
  // a number, a ten-digit command, HTTP/1.0, a payload that the codec rejects, and a signed text
  // of just "a|b".
  const std::string cases[] = {
      "",
      "GET / HTTP/1.1\r\n\r\n",
      "GET /webcgi?126C0403:1 HTTP/1.1\r\n\r\n",
      "GET /webcgi?126C0403:x:" + payload + " HTTP/1.1\r\n\r\n",
      "GET /webcgi?1126C04030:1:" + payload + " HTTP/1.1\r\n\r\n",
      "GET /webcgi?126C0403:1:" + payload + " HTTP/1.0\r\n\r\n",
      "GET /webcgi?126C0403:1:bm90IHpsaWI= HTTP/1.1\r\n\r\n",
      "GET /webcgi?126C0403:1:" + vedra::Base64Encode(vedra::ZlibDeflate("a|b")) +
          " HTTP/1.1\r\n\r\n",
  };
  for (const auto& c : cases) EXPECT_FALSE(vedra::gwsim::DecodeRequest(c)) << c;
}

using Wire = SimulatorTest;

TEST_F(Wire, AddGroupTwiceOverTheWire) {
  EXPECT_EQ(Call(port(), kAddGroup, kDemo, kDemo + "|" + vedra::ToGbk("新同事")), "00000000|");
  // The second connection sees the group the first one made, so the data outlives the connection.
  EXPECT_EQ(Call(port(), kAddGroup, kDemo, kDemo + "|" + vedra::ToGbk("新同事")), "00000001|");
}

// 珅 is AB 7C and 東 96 7C: the "|" byte inside them neither splits the request nor the reply.
TEST_F(Wire, ANameHoldingTheBarByteGoesAndComesBackWhole) {
  const std::string name = vedra::ToGbk("和珅東");
  ASSERT_EQ(Call(port(), kAddGroup, kDemo, kDemo + "|" + name), "00000000|");
  const std::string reply = Call(port(), kListGroups, kDemo, "1|1|" + kDemo + "|" + name);
  const auto fields = Split(reply, '|');
  // Four pieces: code, head, one record, and the empty piece after the final "|". The bar bytes
  // inside the name add none.
  ASSERT_EQ(fields.size(), 4u) << reply;
  EXPECT_EQ(fields[1], "1#1#1#1");
  const auto columns = Split(fields[2], '#');
  ASSERT_EQ(columns.size(), 5u) << fields[2];
  EXPECT_EQ(columns[2], name);
}

TEST_F(Wire, ARestartServesTheSameData) {
  ASSERT_EQ(Call(port(), kAddGroup, kDemo, kDemo + "|kept"), "00000000|");
  // Stop and Start on the same object keep the database, so "kept" is a duplicate after the
  // restart.
  sim->Stop();
  // While the simulator is stopped, the connect fails and Call returns "".
  EXPECT_EQ(Call(port(), kAddGroup, kDemo, kDemo + "|kept"), "") << "nobody listens";
  ASSERT_TRUE(sim->Start()) << sim->LastError();
  EXPECT_EQ(Call(port(), kAddGroup, kDemo, kDemo + "|kept"), "00000001|");
}

TEST_F(Wire, RecordsEachRequestAndChecksItsSignature) {
  std::string line = RequestLine(kAddGroup, 7, kDemo, "20240105093000", kDemo + "|x");
  auto good = Parse(Exchange(port(), line).bytes);
  auto bad =
      Parse(Exchange(port(), RequestLine(kAddGroup, 8, kDemo, "20240105093000", kDemo + "|y", true))
                .bytes);
  ASSERT_TRUE(good && bad);
  EXPECT_EQ(good->reply, "00000000|");
  EXPECT_EQ(bad->reply, "00000096|");

  auto requests = sim->Requests();
  // Both requests are recorded in arrival order, the refused one included.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].requestLine, line);
  EXPECT_EQ(requests[0].command, kAddGroup);
  EXPECT_EQ(requests[0].serial, 7u);
  EXPECT_EQ(requests[0].number, kDemo);
  EXPECT_EQ(requests[0].timestamp, "20240105093000");
  EXPECT_EQ(requests[0].fields, (std::vector<std::string>{kDemo, "x"}));
  EXPECT_TRUE(requests[0].signatureOk);
  EXPECT_EQ(requests[0].resultCode, "00000000");
  EXPECT_FALSE(requests[1].signatureOk);
  EXPECT_EQ(sim->Sql("SELECT count(*) FROM contact_groups WHERE group_name = 'y'"),
            (std::vector<std::vector<std::string>>{{"0"}}));
  sim->ClearRequests();
  EXPECT_TRUE(sim->Requests().empty());
}

TEST_F(Wire, AnswersAnUndecodableRequestAsIllegal) {
  // Bytes that do not decode still get a full reply with code 00000096 rather than a dropped
  // connection.
  auto parsed = Parse(Exchange(port(), "GET /index.html HTTP/1.1\r\n\r\n").bytes);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->reply, "00000096|");
}

TEST_F(Wire, ReplyIsAHeaderBlockAndOneBodyLine) {
  auto received = Exchange(
      port(), RequestLine(kListContacts, 1, kDemo, "20240105093000", "1|2||" + kDemo + "||||"));
  // The server closes after its one reply, before the wait runs out.
  EXPECT_TRUE(received.closedByServer);
  auto parsed = Parse(received.bytes);
  ASSERT_TRUE(parsed && parsed->text);
  EXPECT_TRUE(parsed->header.starts_with("HTTP/1.1 200 OK\r\n"));
  EXPECT_EQ(received.bytes, parsed->header + parsed->body + "\r\n") << "nothing after the line";
  EXPECT_TRUE(parsed->body.starts_with("x:00000000:"));
  auto fields = Split(*parsed->text, '|');
  ASSERT_EQ(fields.size(), 3u + 1 + 2);
  EXPECT_EQ(fields[1], kDemo);
  // The head reads page 1, size 2, 2 records sent and 37 contacts in total.
  EXPECT_EQ(fields[3], "1#2#2#37");
}

TEST_F(Wire, AListTooLongForOneLineIsCutToFit) {
  // Remarks that do not compress, so that 800 records cannot fit one line.
  sim->Sql(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 763) "
      "INSERT INTO contacts (group_id, owner_isdn, member_isdn, remark) "
      "SELECT 1, '13800138000', 13600000000 + i, hex(randomblob(6)) FROM n");
  auto parsed = Parse(Exchange(port(), RequestLine(kListContacts, 1, kDemo, "20240105093000",
                                                   "1|800||" + kDemo + "||||"))
                          .bytes);
  ASSERT_TRUE(parsed && parsed->text);
  // The body is kept within 10238 bytes, yet past 9000, so records are dropped only as far as
  // needed.
  EXPECT_LE(parsed->body.size(), 10238u);
  EXPECT_GT(parsed->body.size(), 9000u) << "as many records as fit";
  auto fields = Split(*parsed->text, '|');
  auto head = Split(fields.at(3), '#');
  ASSERT_EQ(head.size(), 4u);
  EXPECT_EQ(head[3], "800");
  // The head's record count matches the records actually sent, fewer than 800, while its total
  // still says 800.
  EXPECT_EQ(std::stoul(head[2]), fields.size() - 4) << "the head counts the records sent";
  EXPECT_LT(fields.size() - 4, 800u);
}

}  // namespace
}  // namespace gwtest
