#pragma once
// The search box of the contacts tree: which of the subscriber's contacts a typed text finds.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vedra {

// A contact as the local store returns it: the fourteen GBK columns record_sn, group_id,
// owner_isdn, member_isdn, member_name, remark, record_time, sex, email, home_addr, home_phone,
// corp_addr, corp_phone, corp_fax.
using ContactRecord = std::vector<std::string>;
inline constexpr std::size_t kMemberIsdnColumn = 3;
inline constexpr std::size_t kMemberNameColumn = 4;

// A non-empty text of the digits 0-9 only searches the numbers; any other text the names.
bool IsNumberSearch(std::string_view text);

// Number search: member_isdn begins with the text. Name search, byte position p of the text
// against the contact's p-th double-byte character: "?" passes; otherwise the character's pinyin
// initial must equal the upper-case text byte, or else the name's p-th byte must equal it.
// An empty text matches nothing. Missing columns count as empty.
bool ContactMatches(const ContactRecord& contact, std::string_view text);

// The contacts `text` finds, in the order given (the store's order: by name): their indices, or
// the hits themselves with all their columns. Given a store's reply it no longer needs, the
// second overload moves the hits out instead of copying them.
std::vector<std::size_t> MatchingContacts(const std::vector<ContactRecord>& contacts,
                                          std::string_view text);
std::vector<ContactRecord> SearchContacts(const std::vector<ContactRecord>& contacts,
                                          std::string_view text);
std::vector<ContactRecord> SearchContacts(std::vector<ContactRecord>&& contacts,
                                          std::string_view text);

class TFrameLocalDataSmsGw;

// The search box over the local store: all of `owner`'s contacts, ordered by name, that `text`
// finds. Empty when the store cannot answer.
std::vector<ContactRecord> SearchStoredContacts(TFrameLocalDataSmsGw& store, std::string_view owner,
                                                std::string_view text);

}  // namespace vedra
