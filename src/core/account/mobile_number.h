#pragma once
// The digits-only test and the mobile-number check, shared by the sign-up wizard and the
// contact dialogs.
#include <optional>
#include <string>
#include <string_view>

namespace vedra {

// A non-empty text of the characters "0123456789".
bool IsDigitsOnly(std::string_view text);

// Why `number` is no mobile number (exactly eleven digits): the message box text (GBK) for a
// wrong length or for a non-digit; nullopt when it is one.
std::optional<std::string> MobileNumberProblem(std::string_view number);

}  // namespace vedra
