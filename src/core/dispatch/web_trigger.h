#pragma once
// The web trigger: a web page or the command line asks the running client to open a module
// function. Its forms on the command line are
//   vedra --open MODULE FUNCTION
//   vedra vedra://open?module=MODULE&function=FUNCTION      (what the desktop passes for a link)
// and the running client is reached over a local socket with one request line and one answer
// line. Names are UTF-8 here; the client turns them into GBK at its boundary.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vedra {

// The longest request or answer line, newline included, and the longest module or function name.
inline constexpr std::size_t kTriggerLineLimit = 4096;
inline constexpr std::size_t kTriggerNameLimit = 256;
inline constexpr std::size_t kTriggerUrlLimit = 2048;

struct OpenFunctionRequest {
  std::string module;
  std::string function;
  bool operator==(const OpenFunctionRequest&) const = default;
};
// A start without a trigger: the running client is asked to bring its window forward.
struct BringForwardRequest {
  bool operator==(const BringForwardRequest&) const = default;
};
using TriggerRequest = std::variant<BringForwardRequest, OpenFunctionRequest>;

// A refused command line or address, with one line saying why.
struct TriggerError {
  std::string message;
};

// What the command line asks for. "--open" takes the next two arguments; an argument with a
// scheme ("…://…", "vedra:…") is an address. Options (with the value of "--home" and of the
// toolkit's options such as "-platform") and other words are not the trigger's and are skipped.
// Without either form, a BringForwardRequest.
std::variant<TriggerRequest, TriggerError> ParseTriggerArguments(
    const std::vector<std::string>& args);

// "vedra://open?module=M&function=F": the scheme in any letter case, the action "open" (a "/"
// after it is allowed), exactly the two parameters, each once and not empty, percent-escapes
// decoded, and names that are UTF-8 without control characters.
std::variant<OpenFunctionRequest, TriggerError> ParseTriggerUrl(std::string_view url);

// A module or function name fit to be passed on: not empty, not too long, valid UTF-8, no
// control characters. The error names `what`.
std::optional<TriggerError> CheckTriggerName(std::string_view name, std::string_view what);

// The request line, without the newline: "show", or "open" TAB module TAB function.
std::string FormatTriggerRequest(const TriggerRequest& request);
// Nullopt for anything that is not exactly such a line (with valid names).
std::optional<TriggerRequest> ParseTriggerRequest(std::string_view line);

// The answer line, without the newline.
struct TriggerAnswer {
  enum class Kind { Ok, Closing, Error };
  Kind kind = Kind::Ok;
  std::string reason;  // for Error: one line
  bool operator==(const TriggerAnswer&) const = default;
};
std::string FormatTriggerAnswer(const TriggerAnswer& answer);
std::optional<TriggerAnswer> ParseTriggerAnswer(std::string_view line);

}  // namespace vedra
