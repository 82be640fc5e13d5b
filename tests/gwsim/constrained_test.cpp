// A gateway with less room than the simulator usually has: pages capped at a size
// (--max-page-size), and one connection served at a time (--serial-connections), the next one
// either waiting for it or refused.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "gateway_simulator.h"
#include "raw_client.h"

namespace gwtest {
namespace {
using vedra::gwsim::SerialConnections;
constexpr unsigned kListContacts = 0x126C0402;
constexpr unsigned kListGroups = 0x126C0410;
const std::string kOwner = "13800138000";

std::unique_ptr<vedra::gwsim::Simulator> Started(const std::string& seed, int maxPageSize,
                                                 SerialConnections serial) {
  vedra::gwsim::Options o;
  o.seed = seed;
  o.maxPageSize = maxPageSize;
  o.serialConnections = serial;
  auto sim = std::make_unique<vedra::gwsim::Simulator>(o);
  EXPECT_TRUE(sim->Start()) << sim->LastError();
  return sim;
}

// The head record and the first column of each record of a list reply.
struct Page {
  std::string code, head;
  std::vector<std::string> ids;
};
Page Look(const std::string& reply) {
  Page p;
  std::vector<std::string> fields = Split(reply, '|');
  if (!fields.empty() && fields.back().empty()) fields.pop_back();
  if (!fields.empty()) p.code = fields[0];
  if (fields.size() > 1) p.head = fields[1];
  for (std::size_t i = 2; i < fields.size(); ++i) p.ids.push_back(Split(fields[i], '#').at(0));
  return p;
}

std::string ListRequest(unsigned command, const std::string& page, const std::string& size) {
  const std::string data = command == kListGroups ? page + "|" + size + "|" + kOwner + "|"
                                                  : page + "|" + size + "||" + kOwner + "||||";
  return RequestLine(command, 1, kOwner, "20240105093000", data);
}

std::string List(int port, unsigned command, const std::string& page, const std::string& size) {
  const auto parsed = Parse(Exchange(port, ListRequest(command, page, size)).bytes);
  return parsed ? parsed->reply : "";
}

// 31 groups of 45 contacts: a cap of 20 cuts pages of either list.
TEST(MaxPageSize, APageIsCutToTheCapWhileTheTotalCountsTheWholeList) {
  auto sim = Started("bulk:31:45", 20, SerialConnections::Off);
  auto honest = Started("bulk:31:45", 0, SerialConnections::Off);
  struct Case {
    unsigned command;
    const char *page, *size;
    const char* head;    // as the capped server answers
    const char* sameAs;  // the honest server's page and size holding the same records
  };
  const Case cases[] = {
      {kListContacts, "1", "100", "1#20#20#1395", "1|20"},
      {kListContacts, "2", "100", "2#20#20#1395", "2|20"},
      {kListContacts, "70", "50", "70#20#15#1395", "70|20"},
      {kListContacts, "1", "21", "1#20#20#1395", "1|20"},
      {kListContacts, "2", "20", "2#20#20#1395", "2|20"},  // at the cap: as asked
      {kListContacts, "4", "7", "4#7#7#1395", "4|7"},      // under it: as asked
      {kListContacts, "1", "1", "1#1#1#1395", "1|1"},      // the count request
      {kListGroups, "1", "100", "1#20#20#31", "1|20"},
      {kListGroups, "2", "100", "2#20#11#31", "2|20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command == kListGroups ? "groups " : "contacts ") + c.page + "/" +
                 c.size);
    const Page got = Look(List(sim->GatewayPort(), c.command, c.page, c.size));
    const auto pageSize = Split(c.sameAs, '|');
    const Page want = Look(List(honest->GatewayPort(), c.command, pageSize[0], pageSize[1]));
    EXPECT_EQ(got.code, "00000000");
    EXPECT_EQ(got.head, c.head);
    EXPECT_EQ(got.ids, want.ids);
  }
  // The request is recorded as the client sent it.
  sim->ClearRequests();
  List(sim->GatewayPort(), kListContacts, "1", "100");
  ASSERT_EQ(sim->Requests().size(), 1u);
  EXPECT_EQ(sim->Requests()[0].fields.at(1), "100");
}

// A connected socket that sends nothing yet: it holds a serial server's one connection.
class Holder {
 public:
  explicit Holder(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~Holder() { close(fd_); }
  bool connected() const { return connected_; }
  // Sends the request and reads the reply to its end.
  std::string Finish(const std::string& request) {
    send(fd_, request.data(), request.size(), MSG_NOSIGNAL);
    std::string out;
    char buffer[65536];
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0) break;
      const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    const auto parsed = Parse(out);
    return parsed ? parsed->reply : "";
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

// One request after the other is served in both modes, each on a new connection right after
// the last reply, as a client that waits for each reply makes them.
TEST(SerialConnections, RequestsOneAfterTheOtherAreAllServed) {
  for (SerialConnections mode : {SerialConnections::Wait, SerialConnections::Refuse}) {
    SCOPED_TRACE(mode == SerialConnections::Wait ? "wait" : "refuse");
    auto sim = Started("demo", 0, mode);
    for (int i = 0; i < 40; ++i)
      ASSERT_EQ(Look(List(sim->GatewayPort(), kListGroups, "1", "20")).code, "00000000") << i;
  }
}

// While one connection is being served, a second one waits: its connect succeeds and its reply
// comes once the first connection has ended.
TEST(SerialConnections, WaitServesTheNextConnectionWhenTheCurrentOneEnds) {
  auto sim = Started("demo", 0, SerialConnections::Wait);
  const int port = sim->GatewayPort();
  Holder first(port);
  ASSERT_TRUE(first.connected());
  auto second = std::async(std::launch::async, [port] {
    return Exchange(port, ListRequest(kListGroups, "1", "20"), 10000);
  });
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(400)), std::future_status::timeout);
  EXPECT_EQ(Look(first.Finish(ListRequest(kListContacts, "1", "20"))).code, "00000000");
  const Received r = second.get();
  const auto parsed = Parse(r.bytes);
  ASSERT_TRUE(parsed);
  // That it waited is shown by the 400 ms above; its own clock starts whenever its thread does,
  // which on a loaded machine may be late.
  EXPECT_EQ(Look(parsed->reply).code, "00000000");
}

// While one connection is being served, a second one is closed at once without a reply; the
// first is served as usual, and the next connection after it too.
TEST(SerialConnections, RefuseClosesASecondConnectionAtOnce) {
  auto sim = Started("demo", 0, SerialConnections::Refuse);
  const int port = sim->GatewayPort();
  Holder first(port);
  ASSERT_TRUE(first.connected());
  const Received refused = Exchange(port, ListRequest(kListGroups, "1", "20"), 5000);
  EXPECT_EQ(refused.bytes, "");
  EXPECT_LT(refused.totalMs, 1000);
  EXPECT_EQ(Look(first.Finish(ListRequest(kListContacts, "1", "20"))).code, "00000000");
  EXPECT_EQ(Look(List(port, kListGroups, "1", "20")).code, "00000000");
}

}  // namespace
}  // namespace gwtest
