#pragma once
// How start-up creates the store and registers it as "FrameLocalDataSmsGw".
#include <string>

#include "app/shell_controller.h"

namespace vedra {

// Creates the store on the program folder and adds it to the named objects. A store that cannot
// be opened throws LocalStoreError out of the factory, and nothing is registered.
ServiceFactory LocalDataStoreFactory(std::string programFolder);

}  // namespace vedra
