#pragma once
#include <QIcon>

namespace vedra {
// The built-in application icon, used until a status icon from Images/ replaces it.
QIcon DefaultApplicationIcon();
}  // namespace vedra
