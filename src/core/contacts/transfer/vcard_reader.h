#pragma once
// Contacts from a phone's export: vCard 2.1, 3.0 and 4.0.
#include <string_view>
#include <vector>

#include "contacts/transfer/import_rows.h"

namespace vedra::transfer {

// One row per BEGIN:VCARD ... END:VCARD, in file order, from the raw file bytes. Folded lines
// are joined, QUOTED-PRINTABLE and CHARSET are honoured (text without a charset is UTF-8 when it
// is valid UTF-8, else GBK). The name is FN, else N; the phone is the first mobile TEL (typed
// CELL, else one that reads as a mobile number, else the first TEL that is not home, work or
// fax), with blanks, hyphens, brackets and a leading +86 or 0086 removed; home, work and fax
// numbers, the first e-mail, the home and work addresses, NOTE and GENDER fill their fields;
// the first of the CATEGORIES is the group, else "默认". A card without any TEL gives a row
// with an empty phone, which the import reports.
std::vector<ImportRow> ReadVCards(std::string_view bytes);

// Whether the text (after a byte-order mark and blank lines) begins with BEGIN:VCARD.
bool LooksLikeVCard(std::string_view bytes);

// A phone number as phones write it, reduced to what the gateway takes.
std::string NormalisePhone(std::string_view number);

}  // namespace vedra::transfer
