#pragma once
// The two system-wide hot keys and how a combination travels as text: the hot-key dialog turns
// its field ("Ctrl + Shift + 5") into a value ("Ctrl|Shift|53|"), the main window turns the value
// into modifier flags and a key code. Key codes are the virtual-key codes of letters and digits,
// which are their upper-case ASCII codes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vedra {

// Modifier flags as hot-key registration takes them.
inline constexpr unsigned kModAlt = 1;
inline constexpr unsigned kModControl = 2;
inline constexpr unsigned kModShift = 4;

struct HotKey {
  unsigned modifiers = 0;
  int keyCode = 0;
  friend bool operator==(const HotKey&, const HotKey&) = default;
};

inline constexpr HotKey kDefaultMainHotKey{kModAlt, 'E'};
inline constexpr HotKey kDefaultNewMessageHotKey{kModAlt, 'D'};

// Setting names of notification 1047.
inline constexpr const char* kMainHotKeySet = "mainhotkeyset";
inline constexpr const char* kNewHotKeySet = "newhotkeyset";

// The combination a value names; none for any other shape (one piece, an unknown modifier or
// pair, a key code that is not a decimal number from 1 to 255).
std::optional<HotKey> ParseHotKeyValue(std::string_view value);

// The value the dialog sends for the text of its field or default label ("Alt + E"): blanks
// removed, every piece before the last "+" followed by "|", then the code of the last piece's
// first character and "|". An empty last piece is dropped, so "Ctrl+" gives the one piece "67|".
std::string HotKeyValueFromText(std::string_view text);

// What the capture field shows after a key press with these modifiers: the combination for a
// letter or digit ("Ctrl + Alt + X"), empty when no modifier is held, unchanged for other keys.
// `key` is the key's character, upper case for letters; 0 for keys without one.
std::string CaptureFieldText(const std::string& current, bool ctrl, bool alt, bool shift, char key);

// "Ctrl + Alt + X" for a combination, as the dialog shows it.
std::string HotKeyText(const HotKey& key);

// The combinations each of the two hot keys answers to in this run. A new combination is added
// to the earlier ones of its hot key (those keep working until the program ends), so one
// combination must never be given to both: the desktop would report the press for whichever
// hot key had it first, and the other would silently never see it.
class HotKeyBindings {
 public:
  // Whether `key` belongs to the other hot key already (`main`: the show/hide hot key is being
  // set, else the new-message one). Giving a hot key a combination it has already is fine.
  bool TakenByOther(bool main, const HotKey& key) const;
  void Bind(bool main, const HotKey& key);
  void Clear();

 private:
  std::vector<HotKey> main_, newMessage_;
};

}  // namespace vedra
