// The inbox, its clean-up as the client runs it, the other folders and the stock phrases.
#include "ops_fixture.h"

namespace gwtest {
namespace {
using MessagesTest = OpsTest;

// page, size, isdn, five empty fields, month, two empty fields.
std::string Inbox(const std::string& page, const std::string& size, const std::string& month) {
  // For example, Inbox("1", "1", "202401") gives "1|1|13800138000||||||202401||".
  return page + "|" + size + "|" + kDemo + "||||||" + month + "||";
}

// -1 marks a reply with no paging, so a missing head fails the equality checks instead of reading
// as zero.
long long Total(const vedra::gwsim::Reply& r) { return r.paging ? r.paging->total : -1; }

TEST_F(MessagesTest, ListInboxByMonth) {
  // The seed has 4 inbox messages in 202401 and 1 in 202312; an empty month lists all 5, while
  // "2024" and "202413" are refused with 00000003.
  EXPECT_EQ(Total(Run("ListInbox", kDemo, Inbox("1", "1", "202401"))), 4);
  EXPECT_EQ(Total(Run("ListInbox", kDemo, Inbox("1", "1", "202312"))), 1);
  EXPECT_EQ(Total(Run("ListInbox", kDemo, Inbox("1", "1", ""))), 5);
  EXPECT_EQ(Code("ListInbox", kDemo, Inbox("1", "1", "2024")), "00000003");
  EXPECT_EQ(Code("ListInbox", kDemo, Inbox("1", "1", "202413")), "00000003");
}

TEST_F(MessagesTest, InboxCleanUpOfTheMonth) {
  // The total is read first, then a single page of exactly that size brings back every record.
  auto total = Total(Run("ListInbox", kDemo, Inbox("1", "1", "202401")));
  auto all = Run("ListInbox", kDemo, Inbox("1", std::to_string(total), "202401"));
  ASSERT_EQ(all.records.size(), 4u);
  for (const auto& record : all.records) {
    auto id = vedra::gwsim::SplitKeepEmpty(record, '#')[0];
    // Data is id|month|state; state 4 takes the message out of the inbox listing, as the zero
    // total below shows.
    EXPECT_EQ(Code("SetInboxState", kDemo, id + "|202401|4"), "00000000");
  }
  EXPECT_EQ(Total(Run("ListInbox", kDemo, Inbox("1", "1", "202401"))), 0);
  EXPECT_EQ(Total(Run("ListInbox", kDemo, Inbox("1", "1", ""))), 1) << "last month's stays";

  std::string older = db.Value("SELECT msg_id FROM messages WHERE month = '202312'");
  // Needed for the step that signs as another subscriber.
  db.Query("INSERT INTO subscribers (user_isdn, password) VALUES ('13900000001', 'pw')");
  // A state that is not a number gets 00000003; a wrong month, a foreign owner and an unknown id
  // all get 00000002.
  RunSteps({
      {"a state that is no number", "SetInboxState", kDemo, older + "|202312|x", "00000003"},
      {"the wrong month", "SetInboxState", kDemo, older + "|202401|4", "00000002"},
      {"another subscriber's message", "SetInboxState", "13900000001", older + "|202312|4",
       "00000002"},
      {"no such message", "SetInboxState", kDemo, "99999|202312|4", "00000002"},
  });
}

TEST_F(MessagesTest, ClearTheMonthOfAFolder) {
  struct Case {
    const char* operation;
    const char* folder;
  } cases[] = {{"ClearSentMonth", "sent"},
               {"ClearScheduledMonth", "scheduled"},
               {"ClearDraftsMonth", "drafts"}};
  // Clearing 202312 leaves some of the folder behind, clearing 202401 then empties it, and "01" is
  // not a six-digit month.
  for (const auto& c : cases) {
    EXPECT_GT(Count("SELECT count(*) FROM messages WHERE folder = ?", {c.folder}), 0) << c.folder;
    EXPECT_EQ(Code(c.operation, kDemo, std::string(kDemo) + "|202312"), "00000000");
    EXPECT_GT(Count("SELECT count(*) FROM messages WHERE folder = ?", {c.folder}), 0)
        << "another month is left alone";
    EXPECT_EQ(Code(c.operation, kDemo, std::string(kDemo) + "|202401"), "00000000");
    EXPECT_EQ(Count("SELECT count(*) FROM messages WHERE folder = ?", {c.folder}), 0) << c.folder;
    EXPECT_EQ(Code(c.operation, kDemo, std::string(kDemo) + "|01"), "00000003");
  }
  // The folder clears leave the inbox alone: all 5 messages remain.
  EXPECT_EQ(Count("SELECT count(*) FROM messages WHERE folder = 'inbox'"), 5);
}

TEST_F(MessagesTest, StockPhraseCleanUp) {
  const std::string d = kDemo;
  auto classes = Run("ListPhraseClasses", d, d + "|||1");
  ASSERT_EQ(classes.code, "00000000");
  ASSERT_EQ(classes.records.size(), 3u);
  for (const auto& record : classes.records) {
    auto id = vedra::gwsim::SplitKeepEmpty(record, '#')[0];
    // Page size 1 is used only to read the total; each of the 3 seeded classes holds 3 phrases.
    auto total = Total(Run("ListPhrases", d, "1|1|" + id + "|" + d + "||1"));
    EXPECT_EQ(total, 3);
    auto phrases = Run("ListPhrases", d, "1|" + std::to_string(total) + "|" + id + "|" + d + "||1");
    ASSERT_EQ(phrases.records.size(), 3u);
    for (const auto& phrase : phrases.records)
      EXPECT_EQ(Code("RemovePhrase", d, vedra::gwsim::SplitKeepEmpty(phrase, '#')[0]), "00000000");
  }
  EXPECT_EQ(Count("SELECT count(*) FROM phrases"), 0);
  // With no phrases left, removing id 1 gets 00000002.
  EXPECT_EQ(Code("RemovePhrase", d, "1"), "00000002");
}

}  // namespace
}  // namespace gwtest
