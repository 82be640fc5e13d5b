#include "contacts/contact_search.h"

#include <utility>

#include "contacts/imcode.h"
#include "localdata/local_store.h"
#include "platform/codec.h"

namespace vedra {
namespace {

std::string_view Column(const ContactRecord& contact, std::size_t column) {
  return column < contact.size() ? std::string_view(contact[column]) : std::string_view();
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Position p (from 0) of a name search, against the name's p-th double-byte character.
bool NamePositionPasses(std::string_view name, std::size_t p, char typed) {
  if (typed == '?') return true;
  // Bytes 2p and 2p + 1, as far as the name reaches.
  std::string_view chunk = 2 * p < name.size() ? name.substr(2 * p, 2) : std::string_view();
  const char initial = IMSearchInitial(chunk);
  if (initial != 0 && initial == Upper(typed)) return true;
  return p < name.size() && name[p] == typed;
}

}  // namespace

bool IsNumberSearch(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

bool ContactMatches(const ContactRecord& contact, std::string_view text) {
  if (text.empty()) return false;
  if (IsNumberSearch(text)) return Column(contact, kMemberIsdnColumn).starts_with(text);
  std::string_view name = Column(contact, kMemberNameColumn);
  for (std::size_t p = 0; p < text.size(); ++p)
    if (!NamePositionPasses(name, p, text[p])) return false;
  return true;
}

std::vector<std::size_t> MatchingContacts(const std::vector<ContactRecord>& contacts,
                                          std::string_view text) {
  std::vector<std::size_t> hits;
  if (text.empty()) return hits;
  for (std::size_t i = 0; i < contacts.size(); ++i)
    if (ContactMatches(contacts[i], text)) hits.push_back(i);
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
  for (std::size_t i : found) hits.push_back(std::move(contacts[i]));
  return hits;
}

ContactHits SearchStoredContacts(TFrameLocalDataSmsGw& store, std::string_view owner,
                                 std::string_view text) {
  if (text.empty()) return {};
  auto contacts = store.OwnerContacts(owner);
  if (!contacts) return {};
  std::vector<std::size_t> found = MatchingContacts(*contacts, text);
  return ContactHits(std::move(contacts), std::move(found));
}

ContactSearchView SearchViewFor(std::string_view text, std::size_t hits) {
  if (text.empty()) return {};
  if (hits == 0) return {true, false, Text("没有找到匹配的联系人")};
  return {true, true, {}};
}

}  // namespace vedra
