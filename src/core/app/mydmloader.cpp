/*
 * Keeps the start-up sequence's global-variable table and named-object list in two atomic
 * pointers, so any thread sees whichever Install stored last. Each accessor falls back to an empty
 * string or null when nothing is installed.
 */
#include "app/mydmloader.h"

#include <atomic>

namespace vedra::Mydmloader {
namespace {
std::atomic<TGlobalVar*> g_table{nullptr};
std::atomic<TNamedObjectList*> g_objects{nullptr};
}  // namespace

TGlobalVar* GlobalVar() { return g_table.load(); }

std::string g(std::string_view name) {
  // The pointer is loaded once, so the null check and the call use the same table.
  TGlobalVar* t = g_table.load();
  return t ? t->getvalue(name) : std::string();
}

void setvalue(std::string_view name, std::string_view value) {
  if (TGlobalVar* t = g_table.load()) t->setvalue(name, value);
}

void* m(std::string_view name) {
  TNamedObjectList* list = g_objects.load();
  return list ? list->Find(name) : nullptr;
}

void Install(TGlobalVar* table) { g_table.store(table); }
void Install(TNamedObjectList* objects) { g_objects.store(objects); }
TNamedObjectList* NamedObjects() { return g_objects.load(); }

}  // namespace vedra::Mydmloader
