/*
 * Keeps the shared value table as a map ordered by ASCII-case-folded comparison, written under an
 * exclusive lock and read under a shared one; an empty value and a missing key mean the same.
 */
#include "app/global_var.h"

#include <algorithm>
#include <mutex>

namespace vedra {

bool TGlobalVar::CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const {
  // Only A to Z are folded, so "ISDN" and "isdn" are one key; bytes above 127 compare as they are.
  auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [&](char x, char y) { return lower(x) < lower(y); });
}

void TGlobalVar::setvalue(std::string_view name, std::string_view value) {
  std::unique_lock guard(lock_);
  auto it = values_.find(name);
  if (value.empty()) {
    if (it != values_.end()) values_.erase(it);
  } else if (it != values_.end()) {
    it->second.assign(value);
  } else {
    values_.emplace(std::string(name), std::string(value));
  }
}

std::string TGlobalVar::getvalue(std::string_view name) const {
  std::shared_lock guard(lock_);
  auto it = values_.find(name);
  return it == values_.end() ? std::string() : it->second;
}

bool TGlobalVar::equals(std::string_view name, std::string_view word) const {
  std::shared_lock guard(lock_);
  auto it = values_.find(name);
  // A missing key equals only the empty word, matching setvalue's rule that an empty value means
  // unset.
  return it == values_.end() ? word.empty() : it->second == word;
}

void TGlobalVar::clear() {
  std::unique_lock guard(lock_);
  values_.clear();
}

}  // namespace vedra
