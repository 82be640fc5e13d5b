#pragma once
#include <stdexcept>
#include <string>

namespace vedra {

// The store could not be opened: "datas" is missing or not writable, or a table file is not one
// this program can read. The file is left as it was; the store never repairs or replaces it.
class LocalStoreError : public std::runtime_error {
 public:
  explicit LocalStoreError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace vedra
