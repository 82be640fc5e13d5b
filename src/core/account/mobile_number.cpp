/*
 * Checks mobile numbers: exactly eleven ASCII digits, with the length tested first, so "12a" gets
 * the wrong-length message.
 */
#include "account/mobile_number.h"

#include "platform/codec.h"

namespace vedra {

bool IsDigitsOnly(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::optional<std::string> MobileNumberProblem(std::string_view number) {
  if (number.size() != 11) return Text("手机号码错误");
  if (!IsDigitsOnly(number)) return Text("手机号码必须是数字");
  return std::nullopt;
}

}  // namespace vedra
