#include "app/named_objects.h"

namespace vedra {

void* TNamedObjectList::Find(std::string_view name) const {
  std::lock_guard guard(lock_);
  for (const auto& e : entries_)
    if (e.name == name) return e.object;
  return nullptr;
}

std::vector<std::string> TNamedObjectList::Names() const {
  std::lock_guard guard(lock_);
  std::vector<std::string> out;
  for (const auto& e : entries_) out.push_back(e.name);
  return out;
}

std::size_t TNamedObjectList::size() const {
  std::lock_guard guard(lock_);
  return entries_.size();
}

void TNamedObjectList::DestroyAll() {
  std::vector<Entry> doomed;
  {
    std::lock_guard guard(lock_);
    doomed.swap(entries_);
  }
  // Destroyed outside the lock, so that a destructor that uses the list cannot deadlock.
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) it->destroy();
}

}  // namespace vedra
