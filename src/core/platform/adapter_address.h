#pragma once
#include <string>

namespace vedra {

// The hardware address of the first network adapter that is not a loopback, as six two-digit
// upper-case hexadecimal numbers joined by "-" ("00-1A-2B-3C-4D-5E"); empty when there is none.
std::string FirstAdapterAddress();

}  // namespace vedra
