/*
 * Converts hot-key combinations between the dialog's field text, the "|"-separated value and
 * modifier flags plus a key code, and records which combinations each of the two hot keys holds.
 * HotKeyValueFromText produces the value that ParseHotKeyValue reads back. kModifiers fixes the
 * Ctrl, Alt, Shift naming order for parsing and for both text builders that use Prefix.
 */
#include "shell/hotkey_value.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "localdata/split.h"

namespace vedra {

namespace {

struct ModifierName {
  const char* name;
  unsigned flag;
};
// The order in which values and the capture field name the modifiers.
constexpr ModifierName kModifiers[] = {
    {"Ctrl", kModControl}, {"Alt", kModAlt}, {"Shift", kModShift}};

// An unknown name gives 0, which ParseHotKeyValue treats as a rejection because no modifier flag
// is 0.
unsigned FlagOf(const std::string& name) {
  for (const ModifierName& m : kModifiers)
    if (name == m.name) return m.flag;
  return 0;
}

// Names follow kModifiers order rather than flag value: kModControl | kModShift gives "Ctrl +
// Shift + ".
std::string Prefix(unsigned modifiers) {
  std::string text;
  for (const ModifierName& m : kModifiers)
    if (modifiers & m.flag) text += std::string(m.name) + " + ";
  return text;
}

}  // namespace

std::optional<HotKey> ParseHotKeyValue(std::string_view value) {
  const std::vector<std::string> pieces = SplitFields(value);
  unsigned modifiers = 0;
  if (pieces.size() == 2) {
    modifiers = FlagOf(pieces[0]);
    if (modifiers == 0) return std::nullopt;
  } else if (pieces.size() == 3) {
    const unsigned a = FlagOf(pieces[0]);
    const unsigned b = FlagOf(pieces[1]);
    const bool pair =
        (a == kModControl && (b == kModAlt || b == kModShift)) || (a == kModAlt && b == kModShift);
    if (!pair) return std::nullopt;
    modifiers = a | b;
  } else if (pieces.size() == 4) {
    // With four pieces the modifier names are not checked; all three modifiers are assumed.
    modifiers = kModAlt | kModControl | kModShift;
  } else {
    return std::nullopt;
  }
  const std::string& code = pieces.back();
  int key = 0;
  const auto [end, ec] = std::from_chars(code.data(), code.data() + code.size(), key);
  // The key piece must be entirely decimal digits: "53" gives 53, while "5x" fails the end check
  // and "0" or "300" fail the range check.
  if (code.empty() || ec != std::errc() || end != code.data() + code.size() || key < 1 || key > 255)
    return std::nullopt;
  return HotKey{modifiers, key};
}

std::string HotKeyValueFromText(std::string_view text) {
  std::string compact;
  for (char c : text)
    if (c != ' ') compact += c;
  const std::vector<std::string> pieces = SplitByDelimiter(compact, "+");
  std::string value;
  // For "Ctrl + Shift + 5": the text compacts to "Ctrl+Shift+5", the pieces are Ctrl, Shift and 5,
  // the loop writes "Ctrl|Shift|", and the last piece's '5' adds "53|".
  for (std::size_t i = 0; i + 1 < pieces.size(); ++i) value += pieces[i] + "|";
  if (!pieces.empty() && !pieces.back().empty())
    value += std::to_string(static_cast<unsigned char>(pieces.back()[0])) + "|";
  return value;
}

std::string CaptureFieldText(const std::string& current, bool ctrl, bool alt, bool shift,
                             char key) {
  // With no modifier held the field is cleared, whatever key was pressed.
  if (!ctrl && !alt && !shift) return {};
  const bool letter = key >= 'A' && key <= 'Z';
  const bool digit = key >= '0' && key <= '9';
  if (!letter && !digit) return current;
  const unsigned modifiers =
      (ctrl ? kModControl : 0) | (alt ? kModAlt : 0) | (shift ? kModShift : 0);
  return Prefix(modifiers) + key;
}

std::string HotKeyText(const HotKey& key) {
  // For letters and digits the key code equals the character's code, so the cast back yields the
  // character shown.
  return Prefix(key.modifiers) + static_cast<char>(key.keyCode);
}

bool HotKeyBindings::TakenByOther(bool main, const HotKey& key) const {
  // When the main hot key is being set, the check goes against the new-message list, and the
  // reverse.
  const std::vector<HotKey>& other = main ? newMessage_ : main_;
  return std::find(other.begin(), other.end(), key) != other.end();
}

void HotKeyBindings::Bind(bool main, const HotKey& key) {
  std::vector<HotKey>& own = main ? main_ : newMessage_;
  // A combination the hot key already holds is not added a second time.
  if (std::find(own.begin(), own.end(), key) == own.end()) own.push_back(key);
}

void HotKeyBindings::Clear() {
  main_.clear();
  newMessage_.clear();
}

}  // namespace vedra
