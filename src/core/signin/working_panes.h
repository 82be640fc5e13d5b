#pragma once
// Decisions made when the working panes replace the login panel: the main window's geometry
// and the list of remembered numbers.
#include <optional>
#include <string>
#include <vector>

#include "localdata/query_records.h"
#include "signin/signin_window.h"

namespace vedra {

// The working panes' default size; the function windows open in 688 pixels to their left.
inline constexpr int kPanesWidth = 260, kPanesHeight = 545, kFunctionWindowWidth = 688;

// The geometry stored in the user record (a QueryUser record: columns 14 to 17 are the main
// window's width, height, top and left) when its width is set and all four are whole numbers
// with a positive width and height; otherwise 260 × 545 placed so that it and a 688-pixel
// function window to its left sit centred together on `screen`.
WindowGeometry PanesGeometry(const std::optional<Record>& userRecord, ScreenSize screen);

// The remembered numbers after a login with `number`: removed wherever it stood, appended at the
// end when `remember` is ticked.
std::vector<std::string> RememberNumber(std::vector<std::string> numbers, const std::string& number,
                                        bool remember);

}  // namespace vedra
