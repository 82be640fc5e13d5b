#pragma once
// Whether a pointer button is held anywhere on the desktop. While the window manager drags a
// window it holds the pointer, so the program's own mouse state does not know; the display
// server does (desktop_pointer_x11.cpp).
#include <functional>

namespace vedra {

bool PointerButtonHeld();

// Tests replace the answer; an empty function restores the desktop's.
void SetPointerButtonSource(std::function<bool()> source);

}  // namespace vedra
