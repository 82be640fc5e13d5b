#pragma once
// The search box of the contacts tree: which of the subscriber's contacts a typed text finds.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "contacts/pinyin_search.h"

namespace vedra {

// A contact as the local store returns it: the fourteen GBK columns record_sn, group_id,
// owner_isdn, member_isdn, member_name, remark, record_time, sex, email, home_addr, home_phone,
// corp_addr, corp_phone, corp_fax.
using ContactRecord = std::vector<std::string>;
inline constexpr std::size_t kMemberIsdnColumn = 3;
inline constexpr std::size_t kMemberNameColumn = 4;

// A non-empty text of the digits 0-9 only searches the numbers; any other text the names.
bool IsNumberSearch(std::string_view text);

// Number search: member_isdn begins with the text. A name search finds a contact in either of
// two ways:
// - by initials: byte position p of the text against the contact's p-th double-byte character:
//   "?" passes; otherwise the character's pinyin initial must equal the upper-case text byte, or
//   else the name's p-th byte must equal it ("zs" and "z?" find 张三, so does "张三");
// - by full pinyin (pinyin_search.h): the name read from its start, each character taking its
//   whole reading (any of them for a polyphonic character), its first letter (or zh/ch/sh), or
//   itself, the last one typed so far also a beginning of its reading ("zhangsan", "zhang san",
//   "zsan", "zhangs", "lv" and "lü" for 吕). Digits in a name search stand for digits of the
//   name, never for the number.
// An empty text matches nothing. Missing columns count as empty.
bool ContactMatches(const ContactRecord& contact, std::string_view text);

// The contacts `text` finds: their indices, or the hits themselves with all their columns. A name
// search lists them in two ranks: first every contact the initials find, then those only full
// pinyin finds; each rank, like a number search, in the order given (the store's order: by
// name). Given a store's reply it no longer needs, the second SearchContacts overload moves the
// hits out instead of copying them.
std::vector<std::size_t> MatchingContacts(const std::vector<ContactRecord>& contacts,
                                          std::string_view text);
std::vector<ContactRecord> SearchContacts(const std::vector<ContactRecord>& contacts,
                                          std::string_view text);
std::vector<ContactRecord> SearchContacts(std::vector<ContactRecord>&& contacts,
                                          std::string_view text);

// What the search box found: the hits in the store's order, read in place from the contact list
// the search ran over, which they keep alive. Even a text that finds every contact copies none.
class ContactHits {
 public:
  ContactHits() = default;
  ContactHits(std::shared_ptr<const std::vector<ContactRecord>> contacts,
              std::vector<std::size_t> found)
      : contacts_(std::move(contacts)), found_(std::move(found)) {}

  std::size_t size() const { return found_.size(); }
  bool empty() const { return found_.empty(); }
  const ContactRecord& operator[](std::size_t i) const { return (*contacts_)[found_[i]]; }

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = ContactRecord;
    using difference_type = std::ptrdiff_t;
    using pointer = const ContactRecord*;
    using reference = const ContactRecord&;
    const_iterator() = default;
    const_iterator(const ContactHits* hits, std::size_t at) : hits_(hits), at_(at) {}
    reference operator*() const { return (*hits_)[at_]; }
    pointer operator->() const { return &(*hits_)[at_]; }
    const_iterator& operator++() {
      ++at_;
      return *this;
    }
    const_iterator operator++(int) { return {hits_, at_++}; }
    bool operator==(const const_iterator&) const = default;

   private:
    const ContactHits* hits_ = nullptr;
    std::size_t at_ = 0;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, found_.size()}; }

 private:
  std::shared_ptr<const std::vector<ContactRecord>> contacts_;
  std::vector<std::size_t> found_;
};

// What the search needs of a contact list, laid out to be read in one pass: built once for a
// list (about 80 bytes a contact), then every text searches it as MatchingContacts does, with the
// same hits in the same order, without touching the records.
class ContactSearchIndex {
 public:
  explicit ContactSearchIndex(const std::vector<ContactRecord>& contacts);

  std::size_t size() const { return entries_.size(); }
  std::vector<std::size_t> Matching(std::string_view text) const;
  std::size_t MemoryBytes() const;

 private:
  struct Entry {
    std::uint32_t at =
        0;  // in bytes_: the name, its initials (one a double-byte position), the number
    std::uint32_t nameLength = 0;
    std::uint32_t isdnLength = 0;
    std::uint32_t units = 0;  // in units_
    std::uint32_t unitCount = 0;
  };
  // What decides most contacts without reading further: how the name begins.
  struct Start {
    pinyin::NameStart pinyin;
    char initial = 0;  // of the first double-byte position
    char first = 0;    // the name's first byte
  };
  std::vector<Entry> entries_;
  std::vector<Start> starts_;
  std::string bytes_;
  std::vector<pinyin::NameUnit> units_;
};

class TFrameLocalDataSmsGw;

// The search box over the local store: all of `owner`'s contacts that `text` finds, ranked as
// MatchingContacts ranks them. The index of the list is built at the first search after the
// contacts change and kept while the store hands out the same list. Empty when the store cannot
// answer.
ContactHits SearchStoredContacts(TFrameLocalDataSmsGw& store, std::string_view owner,
                                 std::string_view text);

// What the contacts page shows for the search box's text: the tree while the box holds no text
// (a click into the box changes nothing); with text the grid of hits, or, when nothing matched, a
// line saying so in the grid's place.
struct ContactSearchView {
  bool showSearch = false;  // the search panel covers the tree
  bool showGrid = false;
  std::string message;  // GBK; shown instead of the grid
  bool operator==(const ContactSearchView&) const = default;
};
ContactSearchView SearchViewFor(std::string_view text, std::size_t hits);

}  // namespace vedra
