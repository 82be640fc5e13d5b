#include "dispatch/web_trigger.h"

namespace vedra {
namespace {

constexpr std::string_view kScheme = "vedra://";

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // ASCII-only lowering: 'A' (65) becomes 'a' (97); other bytes, including every byte of a
    // multi-byte UTF-8 character, compare as they are.
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Decodes one UTF-8 character at s[i]; the code point, or -1 for a malformed sequence
// (overlong forms, surrogates and values past U+10FFFF included). Advances i.
long NextCodePoint(std::string_view s, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  // The lead byte gives the length: 0xxxxxxx is 1, 110xxxxx 2, 1110xxxx 3, 11110xxx 4; a
  // continuation byte or 0xF8 and above gives 0 and is refused.
  int length = b0 < 0x80           ? 1
               : (b0 >> 5) == 0x6  ? 2
               : (b0 >> 4) == 0xE  ? 3
               : (b0 >> 3) == 0x1E ? 4
                                   : 0;
  if (length == 0 || i + length > s.size()) return -1;
  // Keeps the payload bits of the lead byte: for length 2 the mask is 0xFF >> 3 = 0x1F. For C3 A9,
  // cp = 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9.
  long cp = length == 1 ? b0 : b0 & (0xFF >> (length + 1));
  for (int k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // The smallest code point each length may carry; a smaller one is an overlong form, such as C0
  // 80 decoding to 0 with length 2.
  static const long kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  i += length;
  return cp;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> PercentDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // A '%' needs two more characters after it, so "%4" at the end is refused rather than read
    // past the text.
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // Any byte may result, "%00" included; CheckTriggerName afterwards refuses control characters
    // and invalid UTF-8 in the decoded value.
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

// The toolkit's own options that take the next argument as their value ("-platform offscreen").
bool TakesValue(std::string_view option) {
  static const std::string_view kOptions[] = {
      "platform",    "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
      "qwindowicon", "qwindowtitle",       "session",       "style",  "stylesheet",
      "display",     "geometry",           "title",         "name",   "dialogs"};
  // "-style" and "--style" both match; only one leading "--" or "-" is removed.
  option.remove_prefix(option.rfind("--", 0) == 0 ? 2 : 1);
  for (std::string_view o : kOptions)
    if (option == o) return true;
  return false;
}

// An argument the desktop passes for a link: anything with a scheme.
bool LooksLikeAddress(std::string_view arg) {
  // The "vedra:" test catches addresses without "//", so ParseTriggerUrl refuses them with a
  // reason instead of the argument being skipped silently.
  return arg.find("://") != std::string_view::npos ||
         (arg.size() >= 6 && EqualsIgnoringCase(arg.substr(0, 6), "vedra:"));
}

TriggerError Refused(std::string why) { return TriggerError{"refused vedra:// address: " + why}; }

}  // namespace

std::optional<TriggerError> CheckTriggerName(std::string_view name, std::string_view what) {
  const std::string w(what);
  if (name.empty()) return TriggerError{"the " + w + " name is empty"};
  if (name.size() > kTriggerNameLimit) return TriggerError{"the " + w + " name is too long"};
  for (std::size_t i = 0; i < name.size();) {
    const long cp = NextCodePoint(name, i);
    if (cp < 0) return TriggerError{"the " + w + " name is not valid UTF-8"};
    // C0 controls (tab and newline included), DEL and the C1 range U+0080 to U+009F count as
    // control characters.
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F))
      return TriggerError{"the " + w + " name holds a control character"};
  }
  return std::nullopt;
}

std::variant<OpenFunctionRequest, TriggerError> ParseTriggerUrl(std::string_view url) {
  if (url.size() > kTriggerUrlLimit) return Refused("it is too long");
  // Checked on the raw bytes before decoding; escaped control characters are caught after decoding
  // by CheckTriggerName.
  for (unsigned char c : url)
    if (c < 0x20 || c == 0x7F) return Refused("it holds a control character");
  if (url.size() < kScheme.size() || !EqualsIgnoringCase(url.substr(0, kScheme.size()), kScheme))
    return Refused("it does not begin with vedra://");
  std::string_view rest = url.substr(kScheme.size());
  if (rest.find('#') != std::string_view::npos) return Refused("it has a fragment (#)");
  const std::size_t mark = rest.find('?');
  std::string_view action = rest.substr(0, mark);
  if (!action.empty() && action.back() == '/') action.remove_suffix(1);
  if (!EqualsIgnoringCase(action, "open")) return Refused("the only action is \"open\"");
  if (mark == std::string_view::npos) return Refused("module and function are missing");

  std::optional<std::string> module, function;
  std::string_view query = rest.substr(mark + 1);
  // Splits the query at '&' and each pair at its first '='; a later '=' stays in the value. An
  // empty pair, as from "&&" or a trailing "&", has an empty key and is refused as unknown.
  while (true) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const std::size_t eq = pair.find('=');
    const std::string_view key = pair.substr(0, eq);
    std::optional<std::string>* slot = key == "module"     ? &module
                                       : key == "function" ? &function
                                                           : nullptr;
    if (!slot) return Refused("unknown parameter \"" + std::string(key.substr(0, 32)) + "\"");
    // A repeat is refused rather than letting the last win, so "module=a&module=b" fails.
    if (*slot) return Refused("\"" + std::string(key) + "\" is given twice");
    if (eq == std::string_view::npos) return Refused("\"" + std::string(key) + "\" has no value");
    // Only the value is decoded; the key is compared as written, so "%6Dodule" is an unknown
    // parameter.
    std::optional<std::string> value = PercentDecode(pair.substr(eq + 1));
    if (!value) return Refused("bad percent escape in \"" + std::string(key) + "\"");
    if (auto bad = CheckTriggerName(*value, key)) return Refused(bad->message);
    *slot = std::move(*value);
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  if (!module) return Refused("the module parameter is missing");
  if (!function) return Refused("the function parameter is missing");
  return OpenFunctionRequest{std::move(*module), std::move(*function)};
}

std::variant<TriggerRequest, TriggerError> ParseTriggerArguments(
    const std::vector<std::string>& args) {
  std::optional<TriggerRequest> request;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The value of "--home" is skipped even when it looks like an address.
    if (a == "--home") {
      ++i;
      continue;
    }
    if (a.rfind("--home=", 0) == 0) continue;
    // Tested before the general option rule below, which would otherwise skip "--open" and leave
    // its two names as plain words.
    if (a == "--open") {
      if (request) return TriggerError{"only one function can be opened at a time"};
      if (i + 2 >= args.size()) return TriggerError{"usage: vedra --open MODULE FUNCTION"};
      if (auto bad = CheckTriggerName(args[i + 1], "module")) return *bad;
      if (auto bad = CheckTriggerName(args[i + 2], "function")) return *bad;
      request = OpenFunctionRequest{args[i + 1], args[i + 2]};
      i += 2;
      continue;
    }
    if (!a.empty() && a[0] == '-') {
      if (TakesValue(a)) ++i;
      continue;  // an option of the client or its toolkit
    }
    if (!LooksLikeAddress(a)) continue;
    // A second trigger of either form refuses the whole command line.
    if (request) return TriggerError{"only one function can be opened at a time"};
    auto url = ParseTriggerUrl(a);
    if (auto* error = std::get_if<TriggerError>(&url)) return *error;
    request = std::get<OpenFunctionRequest>(std::move(url));
  }
  if (!request) return TriggerRequest{BringForwardRequest{}};
  return *request;
}

std::string FormatTriggerRequest(const TriggerRequest& request) {
  if (const auto* open = std::get_if<OpenFunctionRequest>(&request))
    return "open\t" + open->module + "\t" + open->function;
  return "show";
}

std::optional<TriggerRequest> ParseTriggerRequest(std::string_view line) {
  if (line == "show") return TriggerRequest{BringForwardRequest{}};
  // substr clamps to the line's length, so a shorter line compares unequal instead of throwing.
  if (line.substr(0, 5) != "open\t") return std::nullopt;
  line.remove_prefix(5);
  const std::size_t tab = line.find('\t');
  if (tab == std::string_view::npos) return std::nullopt;
  const std::string_view module = line.substr(0, tab), function = line.substr(tab + 1);
  // A third field would hold a tab, which the name check refuses as a control character.
  if (CheckTriggerName(module, "module") || CheckTriggerName(function, "function"))
    return std::nullopt;
  return TriggerRequest{OpenFunctionRequest{std::string(module), std::string(function)}};
}

std::string FormatTriggerAnswer(const TriggerAnswer& answer) {
  switch (answer.kind) {
    case TriggerAnswer::Kind::Ok:
      return "ok";
    case TriggerAnswer::Kind::Closing:
      return "closing";
    case TriggerAnswer::Kind::Error: {
      // The reason is cut to half the line limit and its control characters, newlines included,
      // become spaces, so "error" TAB reason stays one line within kTriggerLineLimit.
      std::string reason = answer.reason.substr(0, kTriggerLineLimit / 2);
      for (char& c : reason)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
      return "error\t" + reason;
    }
  }
  return "error";
}

std::optional<TriggerAnswer> ParseTriggerAnswer(std::string_view line) {
  if (line == "ok") return TriggerAnswer{TriggerAnswer::Kind::Ok, {}};
  if (line == "closing") return TriggerAnswer{TriggerAnswer::Kind::Closing, {}};
  if (line.substr(0, 6) != "error\t") return std::nullopt;
  std::string reason(line.substr(6));
  // The same cleaning on receipt, so a reason from the peer is always a single line.
  for (char& c : reason)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return TriggerAnswer{TriggerAnswer::Kind::Error, std::move(reason)};
}

}  // namespace vedra
