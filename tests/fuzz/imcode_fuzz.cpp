// Fuzzes the pinyin initials on arbitrary bytes: GetIMCode stops converting once the length is
// reached, so a cut result must equal the whole result cut; without "keep every character" it
// writes only letters, digits, "?" and blanks; and the search's initial of one character agrees
// with GetIMCode's.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "contacts/imcode.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

bool Plain(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '?' ||
         c == ' ';
}

std::string Trimmed(std::string s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first byte picks the flags (-1 to 7), the second the length (-2 to 253).
  const int flags = static_cast<int>(data[0] % 9) - 1;
  const int length = static_cast<int>(data[1]) - 2;
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);

  const std::string whole = vedra::GetIMCode(text, flags, 1 << 20);
  const std::string cut = vedra::GetIMCode(text, flags, length);
  if (flags < 0) {
    // Negative flags end the conversion before it starts, and before the cut: one space.
    Check(whole == " " && cut == " ");
  } else {
    Check(cut == whole.substr(0, length > 0 ? static_cast<std::size_t>(length) : 0));
    if (!(flags & vedra::kIMKeepAll))
      for (char c : whole) Check(Plain(c));
  }

  if (text.size() >= 1) {
    const std::string_view one = text.substr(0, 2);
    const std::string initial = Trimmed(vedra::GetIMCode(one, vedra::kIMMarkNoReading, 2));
    const char c = vedra::IMSearchInitial(one);
    Check(initial.size() <= 1);
    Check(c == (initial.empty() ? 0 : initial[0]));
  }
  return 0;
}
