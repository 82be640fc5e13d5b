#pragma once
// Contacts from a phone's export: vCard 2.1, 3.0 and 4.0.
#include <optional>
#include <string_view>

#include "contacts/transfer/import_rows.h"
#include "contacts/transfer/text_encoding.h"

namespace vedra::transfer {

// Rows from the raw file bytes, card by card (BEGIN:VCARD ... END:VCARD) in file order. Folded
// lines are joined, QUOTED-PRINTABLE and CHARSET are honoured; text without a charset is read
// in `encoding` when given, else as GuessEncoding finds the whole file (encodingUncertain set
// when both readings are plausible), else, for a file of ASCII bytes only, value by value.
//
// The name is FN, else N. Every mobile number of a card (a TEL typed CELL, or one that reads
// as a Chinese mobile number and is not a fax) gives its own row, with the card's name and
// other fields, the same number once; other numbers fill the home phone, company phone and
// company fax by TYPE, untyped ones the first of those two phones still empty. A card without
// a mobile number gives one row whose phone is its first untyped number, else empty (the import
// reports it). Numbers lose blanks, hyphens, brackets and +86 or 0086, a landline regaining its
// trunk 0. The first e-mail, the home and work addresses, NOTE and GENDER fill their fields;
// the first of the CATEGORIES is the group, else "默认". Stops with ReadCancelled() when the
// flag is set.
ImportRows ReadVCards(std::string_view bytes, const CancelFlag* cancel = nullptr,
                      std::optional<TextEncoding> encoding = std::nullopt);

// Whether the text (after a byte-order mark and blank lines) begins with BEGIN:VCARD.
bool LooksLikeVCard(std::string_view bytes);

// A phone number as phones write it, reduced to what the gateway takes: blanks, hyphens,
// brackets and dots removed, the country code +86 or 0086 removed, and the trunk 0 that a
// landline's area code loses after the country code put back ("+86 10 8765 4321" is
// 01087654321; "+86 139 1234 5678" is 13912345678).
std::string NormalisePhone(std::string_view number);

// At most this many mobile numbers of one card become contacts.
inline constexpr std::size_t kMaxMobilesPerCard = 10;

}  // namespace vedra::transfer
