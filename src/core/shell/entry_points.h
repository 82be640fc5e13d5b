#pragma once
// Which module function each entry point of the main window opens: the function-bar actions, the
// Tools menu's "查看" entries, the tray's "发送(&S)...", the Help menu's "使用帮助(&M)" and the
// new-message picture button. Entry points are named by their component names.
#include <string_view>
#include <vector>

namespace vedra {

struct EntryPoint {
  const char* name;
  const char* module;
  const char* function;
};

const std::vector<EntryPoint>& EntryPoints();
// The entry point called `name`, or null.
const EntryPoint* FindEntryPoint(std::string_view name);
// Asks the main window to open the function of entry point `name` (notification 1046); false
// when there is no such entry point or no window took the request.
bool OpenEntryPoint(std::string_view name);

}  // namespace vedra
