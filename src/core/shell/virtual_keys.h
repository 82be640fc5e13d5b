#pragma once
// Hot-key values carry virtual-key codes; an X11 key grab needs a key symbol.
#include <cstdint>

namespace vedra {

// The X11 key symbol of a virtual-key code: letters, digits, function keys, the keypad digits
// and the common editing and navigation keys; 0 for codes without one.
std::uint32_t KeysymForVirtualKey(int vk);

}  // namespace vedra
