/*
 * Start-up factory: captures the program folder and, when called, adds a new store under the given
 * name.
 */
#include "localdata/local_store_service.h"

#include "localdata/local_store.h"

namespace vedra {

ServiceFactory LocalDataStoreFactory(std::string programFolder) {
  return [folder = std::move(programFolder)](TNamedObjectList& list, const char* name) {
    list.Add(name, std::make_unique<TFrameLocalDataSmsGw>(folder));
  };
}

}  // namespace vedra
