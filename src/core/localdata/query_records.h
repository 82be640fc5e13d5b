#pragma once
// The records of a query reply "00000000|count|rec|rec|…", each split into its columns.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vedra {

using Record = std::vector<std::string>;

// The records of a successful query reply; nullopt for any other reply (a failure text, a
// malformed reply). A record keeps an empty last column: "a#b#" has three columns.
std::optional<std::vector<Record>> QueryRecords(std::string_view reply);

}  // namespace vedra
