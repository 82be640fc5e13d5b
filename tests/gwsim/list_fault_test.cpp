// The list faults (--list-fault), as they show on the wire: the demo subscriber's 37 contacts in
// pages of 20.
#include "list_faults.h"
#include "sim_fixture.h"

namespace gwtest {
namespace {
using vedra::gwsim::ListFault;
using vedra::gwsim::ParseListFault;
// Tests set the simulator's list fault, parsed from its command-line text by ParseListFault, then
// list the demo subscriber's contacts and split each reply with Look into code, head record and
// record count. The head reads page#size#count#total; the case table checks what each switch does
// to it. The test then shows that the request is recorded as sent, that a fault naming no list
// also hits the groups list, and that an empty fault restores honest pages. A second test checks
// the parsed fields and the texts the parser refuses.
constexpr unsigned kListContacts = 0x126C0402;
constexpr unsigned kListGroups = 0x126C0410;
const std::string kDemo = "13800138000";

std::string Contacts(int port, const std::string& page, const std::string& size) {
  // Data is page|size||number||||; the demo number is both the caller and the subscriber whose
  // contacts are listed.
  return Call(port, kListContacts, kDemo, page + "|" + size + "||" + kDemo + "||||");
}

// The head record and the number of records of a reply string; "" and 0 for a code alone.
struct Seen {
  std::string code, head;
  std::size_t records = 0;
};
Seen Look(const std::string& reply) {
  Seen s;
  std::vector<std::string> fields = Split(reply, '|');
  // The trailing '|' leaves an empty last piece, which is dropped. For example,
  // "00000000|2#20#17#37|" plus 17 records gives code, head and 17; "00000099|" gives a code
  // alone, head "" and 0.
  if (!fields.empty() && fields.back().empty()) fields.pop_back();
  if (!fields.empty()) s.code = fields[0];
  if (fields.size() > 1) s.head = fields[1];
  if (fields.size() > 2) s.records = fields.size() - 2;
  return s;
}

class ListFaults : public SimulatorTest {};

TEST_F(ListFaults, EachSwitchSpoilsTheListAsNamed) {
  struct Case {
    const char* what;
    std::string fault;
    std::string page, size;
    std::string code, head;  // head "" with code alone
    std::size_t records;
    bool noReply = false;
  };
  // 37 contacts in pages of 20: page 2 holds 17, page 3 holds none, and a page size of 1 gives one
  // record.
  const Case cases[] = {
      {"honest page 2", "", "2", "20", "00000000", "2#20#17#37", 17},
      {"honest count request", "", "1", "1", "00000000", "1#1#1#37", 1},
      {"a total of 2^63-1", "total=9223372036854775807", "1", "1", "00000000",
       "1#1#1#9223372036854775807", 1},
      {"a total that is no number", "total=many", "2", "20", "00000000", "2#20#17#many", 17},
      {"every page is page 1", "repeat", "2", "20", "00000000", "1#20#20#37", 20},
      {"page 2 refused", "refuse=2", "2", "20", "00000099", "", 0},
      {"page 2 refused with a code", "refuse=2:00000096", "2", "20", "00000096", "", 0},
      {"the count request is no page", "refuse=1+", "1", "1", "00000000", "1#1#1#37", 1},
      {"refused from page 2 on: page 3", "refuse=2+", "3", "20", "00000099", "", 0},
      {"only page 2 refused: page 3", "refuse=2", "3", "20", "00000000", "3#20#0#37", 0},
      {"page 2 without reply", "drop=2", "2", "20", "", "", 0, true},
      {"page 1 cut to 5", "short=1:5", "1", "20", "00000000", "1#20#5#37", 5},
      {"groups only: contacts honest", "groups,refuse=1+", "2", "20", "00000000", "2#20#17#37", 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty fault text parses as "contacts" with no switch, which gives the honest cases.
    const auto fault = ParseListFault(c.fault.empty() ? "contacts" : c.fault);
    ASSERT_TRUE(fault);
    sim->SetListFault(*fault);
    const std::string reply = Contacts(port(), c.page, c.size);
    if (c.noReply) {
      EXPECT_EQ(reply, "");
      continue;
    }
    const Seen seen = Look(reply);
    EXPECT_EQ(seen.code, c.code) << reply.substr(0, 80);
    EXPECT_EQ(seen.head, c.head);
    EXPECT_EQ(seen.records, c.records);
  }
  // The request is recorded as the client sent it, whatever the page answered.
  sim->SetListFault(*ParseListFault("repeat"));
  sim->ClearRequests();
  Contacts(port(), "3", "20");
  ASSERT_EQ(sim->Requests().size(), 1u);
  // The first field is still "3" although the repeat switch answered as page 1.
  EXPECT_EQ(sim->Requests()[0].fields.at(0), "3");
  // Both lists when none is named.
  sim->SetListFault(*ParseListFault("refuse=1+"));
  EXPECT_EQ(Look(Call(port(), kListGroups, kDemo, "1|20|" + kDemo + "|")).code, "00000099");
  // An empty fault switches the list faults off again.
  sim->SetListFault({});
  EXPECT_EQ(Look(Contacts(port(), "2", "20")).head, "2#20#17#37");
}

TEST(ListFaultText, ParsesTheCommandLineForm) {
  // total keeps its text, "-5"; "3+" sets page 3 and every later page; the code after the colon
  // replaces the default; "2:0" keeps no record of page 2.
  const auto f = ParseListFault("contacts,total=-5,refuse=3+:00000096,short=2:0");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->operation, "ListContacts");
  EXPECT_EQ(f->total, "-5");
  EXPECT_EQ(f->refusePage, 3);
  EXPECT_TRUE(f->refuseLaterPages);
  EXPECT_EQ(f->refuseCode, "00000096");
  EXPECT_EQ(f->shortPage, 2);
  EXPECT_EQ(f->shortKeep, 0u);
  const auto drop = ParseListFault("groups,drop=2,repeat");
  ASSERT_TRUE(drop);
  EXPECT_EQ(drop->operation, "ListGroups");
  // Without a refuse switch the refuse code stays empty.
  EXPECT_EQ(drop->refuseCode, "");
  EXPECT_FALSE(drop->refuseLaterPages);
  EXPECT_TRUE(drop->repeatFirstPage);
  for (const char* bad : {"", "total", "refuse=0", "refuse=x", "refuse=2:", "drop=2:00000001",
                          "short=2", "short=0:5", "short=2:-1", "repeat,bogus", "contacts,,"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseListFault(bad));
  }
}

}  // namespace
}  // namespace gwtest
