#pragma once
// The entry points through which the shell's own code and the modules reach the shared state:
// the global-variable table and the named objects created at start-up.
#include <string>
#include <string_view>

#include "app/global_var.h"
#include "app/named_objects.h"

namespace vedra::Mydmloader {

// The table created at start-up; null before it exists and after shutdown destroyed it.
TGlobalVar* GlobalVar();
// The value of a global variable, empty when unset or when there is no table.
std::string g(std::string_view name);
// Sets a global variable when the table exists (an empty value clears it).
void setvalue(std::string_view name, std::string_view value);
// The shared object registered under `name`, or null.
void* m(std::string_view name);
template <typename T>
T* m(std::string_view name);

// Installed by the start-up sequence, removed at shutdown.
void Install(TGlobalVar* table);
void Install(TNamedObjectList* objects);
TNamedObjectList* NamedObjects();

}  // namespace vedra::Mydmloader

namespace vedra::Mydmloader {
template <typename T>
T* m(std::string_view name) {
  TNamedObjectList* list = NamedObjects();
  return list ? list->Get<T>(name) : nullptr;
}
}  // namespace vedra::Mydmloader
