/*
 * Translates a virtual-key code into an X11 key symbol: contiguous ranges are mapped by adding an
 * offset, the remaining keys go through single cases, and any other code gives 0.
 */
#include "shell/virtual_keys.h"

namespace vedra {

std::uint32_t KeysymForVirtualKey(int vk) {
  // Upper-case letter codes give the lower-case symbol, e.g. 'G' (0x47) becomes 'g' (0x67); digit
  // codes keep their value.
  if (vk >= 'A' && vk <= 'Z') return static_cast<std::uint32_t>(vk - 'A' + 'a');
  if (vk >= '0' && vk <= '9') return static_cast<std::uint32_t>(vk);
  if (vk >= 0x60 && vk <= 0x69) return 0xFFB0 + static_cast<std::uint32_t>(vk - 0x60);  // keypad
  // Offset mapping, e.g. 0x72 gives 0xFFBE + 2 = 0xFFC0, the third function key.
  if (vk >= 0x70 && vk <= 0x87) return 0xFFBE + static_cast<std::uint32_t>(vk - 0x70);  // F1-F24
  switch (vk) {
    case 0x08:
      return 0xFF08;  // Backspace
    case 0x09:
      return 0xFF09;  // Tab
    case 0x0D:
      return 0xFF0D;  // Return
    case 0x13:
      return 0xFF13;  // Pause
    case 0x1B:
      return 0xFF1B;  // Escape
    case 0x20:
      return 0x0020;  // space
    case 0x21:
      return 0xFF55;  // Page Up
    case 0x22:
      return 0xFF56;  // Page Down
    case 0x23:
      return 0xFF57;  // End
    case 0x24:
      return 0xFF50;  // Home
    case 0x25:
      return 0xFF51;  // Left
    case 0x26:
      return 0xFF52;  // Up
    case 0x27:
      return 0xFF53;  // Right
    case 0x28:
      return 0xFF54;  // Down
    case 0x2D:
      return 0xFF63;  // Insert
    case 0x2E:
      return 0xFFFF;  // Delete
    default:
      return 0;
  }
}

}  // namespace vedra
