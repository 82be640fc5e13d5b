/*
 * Finds which contacts a typed text matches: an all-digit text as a prefix of the member number,
 * any other text against the name, first by initials position by position and then by full pinyin
 * units. MatchingContacts reads the records directly. ContactSearchIndex packs each name, its
 * precomputed initials and its number into one byte string, and all name units into one array,
 * then skips contacts whose start cannot match before running the full tests. Both paths append
 * pinyin-only hits after initials hits. SearchStoredContacts keeps one index in a function-static
 * cache tied to the list the store hands out.
 */
#include "contacts/contact_search.h"

#include <mutex>
#include <utility>

#include "contacts/imcode.h"
#include "localdata/local_store.h"
#include "platform/codec.h"

namespace vedra {
namespace {

std::string_view Column(const ContactRecord& contact, std::size_t column) {
  // A record too short for the column reads as empty instead of going out of range.
  return column < contact.size() ? std::string_view(contact[column]) : std::string_view();
}

// Only ASCII letters change, so GBK bytes pass as they are and compare byte for byte.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Where the text's trailing run of "?" begins: past the name only "?" passes, so a text longer
// than the name is decided there without reading on.
std::size_t BeforeTrailingQuestionMarks(std::string_view text) {
  const std::size_t last = text.find_last_not_of('?');
  return last == std::string_view::npos ? 0 : last + 1;
}

// The initials search, with `initial(p)` the pinyin initial of the name's p-th double-byte
// position (bytes 2p and 2p + 1, as far as the name reaches; 0 for none), and `significant`
// what BeforeTrailingQuestionMarks gives for the text.
template <typename Initial>
bool InitialsMatch(std::string_view name, std::string_view text, std::size_t significant,
                   Initial initial) {
  // The count is compared with the name's length in bytes, so a two-character name of four bytes
  // admits up to four significant text bytes.
  if (significant > name.size()) return false;
  for (std::size_t p = 0; p < significant; ++p) {
    const char typed = text[p];
    if (typed == '?') continue;
    // Text byte p is tried first against the initial of double-byte position p, then against name
    // byte p, which lets a typed GBK name match itself.
    const char c = initial(p);
    if (c != 0 && c == Upper(typed)) continue;
    if (p < name.size() && name[p] == typed) continue;
    return false;
  }
  return true;
}

char InitialAt(std::string_view name, std::size_t p) {
  return 2 * p < name.size() ? IMSearchInitial(name.substr(2 * p, 2)) : 0;
}

bool InitialsMatch(std::string_view name, std::string_view text, std::size_t significant) {
  return InitialsMatch(name, text, significant, [&](std::size_t p) { return InitialAt(name, p); });
}

bool NumberMatches(std::string_view isdn, std::string_view text) { return isdn.starts_with(text); }

}  // namespace

bool IsNumberSearch(std::string_view text) {
  // An empty text is not a number search; callers reject it before this.
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

bool ContactMatches(const ContactRecord& contact, std::string_view text) {
  if (text.empty()) return false;
  if (IsNumberSearch(text)) return NumberMatches(Column(contact, kMemberIsdnColumn), text);
  const std::string_view name = Column(contact, kMemberNameColumn);
  // Only when the initials fail is the name split into pinyin units for the pattern.
  if (InitialsMatch(name, text, BeforeTrailingQuestionMarks(text))) return true;
  std::vector<pinyin::NameUnit> units;
  pinyin::AppendNameUnits(name, units);
  return pinyin::Pattern(text).Matches(units);
}

std::vector<std::size_t> MatchingContacts(const std::vector<ContactRecord>& contacts,
                                          std::string_view text) {
  std::vector<std::size_t> hits;
  if (text.empty()) return hits;
  if (IsNumberSearch(text)) {
    for (std::size_t i = 0; i < contacts.size(); ++i)
      if (NumberMatches(Column(contacts[i], kMemberIsdnColumn), text)) hits.push_back(i);
    return hits;
  }
  // The pattern and significant length are computed once per text, and `units` is reused across
  // contacts.
  const pinyin::Pattern pattern(text);
  const std::size_t significant = BeforeTrailingQuestionMarks(text);
  std::vector<std::size_t> byPinyin;
  std::vector<pinyin::NameUnit> units;
  for (std::size_t i = 0; i < contacts.size(); ++i) {
    const std::string_view name = Column(contacts[i], kMemberNameColumn);
    if (InitialsMatch(name, text, significant)) {
      hits.push_back(i);
      continue;
    }
    units.clear();
    pinyin::AppendNameUnits(name, units);
    if (pattern.Matches(units)) byPinyin.push_back(i);
  }
  // Initials hits keep list order, followed by pinyin-only hits in list order.
  hits.insert(hits.end(), byPinyin.begin(), byPinyin.end());
  return hits;
}

std::vector<ContactRecord> SearchContacts(const std::vector<ContactRecord>& contacts,
                                          std::string_view text) {
  const std::vector<std::size_t> found = MatchingContacts(contacts, text);
  std::vector<ContactRecord> hits;
  hits.reserve(found.size());
  for (std::size_t i : found) hits.push_back(contacts[i]);
  return hits;
}

std::vector<ContactRecord> SearchContacts(std::vector<ContactRecord>&& contacts,
                                          std::string_view text) {
  const std::vector<std::size_t> found = MatchingContacts(contacts, text);
  std::vector<ContactRecord> hits;
  hits.reserve(found.size());
  // The hits are moved out of the caller's vector; those elements stay in it in a moved-from
  // state.
  for (std::size_t i : found) hits.push_back(std::move(contacts[i]));
  return hits;
}

ContactSearchIndex::ContactSearchIndex(const std::vector<ContactRecord>& contacts) {
  entries_.reserve(contacts.size());
  starts_.reserve(contacts.size());
  for (const ContactRecord& contact : contacts) {
    const std::string_view name = Column(contact, kMemberNameColumn);
    const std::string_view isdn = Column(contact, kMemberIsdnColumn);
    Entry e;
    // Example: a 5-byte name at offset 0 fills bytes 0..4, its (5 + 1) / 2 = 3 initials fill 5..7,
    // and the number starts at 8.
    e.at = static_cast<std::uint32_t>(bytes_.size());
    e.nameLength = static_cast<std::uint32_t>(name.size());
    e.isdnLength = static_cast<std::uint32_t>(isdn.size());
    bytes_ += name;
    for (std::size_t p = 0; 2 * p < name.size(); ++p) bytes_ += InitialAt(name, p);
    bytes_ += isdn;
    e.units = static_cast<std::uint32_t>(units_.size());
    pinyin::AppendNameUnits(name, units_);
    e.unitCount = static_cast<std::uint32_t>(units_.size() - e.units);
    Start start;
    start.pinyin = pinyin::StartOf(units_.data() + e.units, e.unitCount);
    start.initial = name.empty() ? 0 : bytes_[e.at + e.nameLength];
    start.first = name.empty() ? 0 : name[0];
    entries_.push_back(e);
    starts_.push_back(start);
  }
  // MemoryBytes counts capacity, so the slack left by appending is released here.
  bytes_.shrink_to_fit();
  units_.shrink_to_fit();
}

std::size_t ContactSearchIndex::MemoryBytes() const {
  return sizeof(*this) + entries_.capacity() * sizeof(Entry) + starts_.capacity() * sizeof(Start) +
         bytes_.capacity() + units_.capacity() * sizeof(pinyin::NameUnit);
}

std::vector<std::size_t> ContactSearchIndex::Matching(std::string_view text) const {
  std::vector<std::size_t> hits;
  if (text.empty()) return hits;
  const std::string_view bytes(bytes_);
  if (IsNumberSearch(text)) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const Entry& e = entries_[i];
      // Skips the name and its initials to reach the number, using the layout the constructor
      // wrote.
      const std::size_t initials = (e.nameLength + 1) / 2;
      if (NumberMatches(bytes.substr(e.at + e.nameLength + initials, e.isdnLength), text))
        hits.push_back(i);
    }
    return hits;
  }
  const pinyin::Pattern pattern(text);
  const std::size_t significant = BeforeTrailingQuestionMarks(text);
  const char typed = text[0];
  std::vector<std::size_t> byPinyin;
  for (std::size_t i = 0; i < starts_.size(); ++i) {
    // The first position decides most contacts.
    const Start& start = starts_[i];
    // These are the tests InitialsMatch makes at position 0, so a contact failing them and the
    // pinyin start check cannot match either way.
    const bool mayByInitials = typed == '?' ||
                               (start.initial != 0 && start.initial == Upper(typed)) ||
                               start.first == typed;
    const bool mayByPinyin = pattern.MayBeginWith(start.pinyin);
    if (!mayByInitials && !mayByPinyin) continue;
    const Entry& e = entries_[i];
    const std::string_view name = bytes.substr(e.at, e.nameLength);
    const std::string_view initials = bytes.substr(e.at + e.nameLength, (e.nameLength + 1) / 2);
    // Initials are read from the stored bytes instead of being derived from the name again;
    // positions past them read as 0.
    if (mayByInitials && InitialsMatch(name, text, significant, [&](std::size_t p) {
          return p < initials.size() ? initials[p] : '\0';
        })) {
      hits.push_back(i);
    } else if (mayByPinyin && pattern.Matches(units_.data() + e.units, e.unitCount)) {
      byPinyin.push_back(i);
    }
  }
  hits.insert(hits.end(), byPinyin.begin(), byPinyin.end());
  return hits;
}

namespace {

// The index of the list the store handed out last, kept while the store hands out that list.
std::shared_ptr<const ContactSearchIndex> IndexOf(
    const std::shared_ptr<const std::vector<ContactRecord>>& contacts) {
  static std::mutex lock;
  // The weak pointer does not keep the list alive, so the cached index is reused only while that
  // exact list object still exists.
  static std::weak_ptr<const std::vector<ContactRecord>> source;
  static std::shared_ptr<const ContactSearchIndex> index;
  {
    std::lock_guard guard(lock);
    // The lock is released before building; two callers with a new list may each build an index,
    // and the last one stored stays cached.
    if (index && source.lock() == contacts) return index;
  }
  // Building outside the lock keeps the build from holding up other searches.
  auto built = std::make_shared<const ContactSearchIndex>(*contacts);
  std::lock_guard guard(lock);
  source = contacts;
  index = built;
  return built;
}

}  // namespace

ContactHits SearchStoredContacts(TFrameLocalDataSmsGw& store, std::string_view owner,
                                 std::string_view text) {
  if (text.empty()) return {};
  auto contacts = store.OwnerContacts(owner);
  if (!contacts) return {};
  std::vector<std::size_t> found = IndexOf(contacts)->Matching(text);
  // The hits hold the shared list, so their indices keep pointing at live records.
  return ContactHits(std::move(contacts), std::move(found));
}

ContactSearchView SearchViewFor(std::string_view text, std::size_t hits) {
  if (text.empty()) return {};
  // With text but no hits the panel shows the no-match line instead of the grid.
  if (hits == 0) return {true, false, Text("没有找到匹配的联系人")};
  return {true, true, {}};
}

}  // namespace vedra
