#pragma once
// Addresses of the pages in `face`: "http://" + the namespace word + "/" + path [+ "?" + query].
// The prefix is matched without regard to letter case; the path keeps its case. A path whose
// lower-cased text contains ".htm" anywhere is a template page, anything else a plain file.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vedra::web {

// The word in the place of the host. Pages in `face` and the modules that open them use it.
inline constexpr const char* kNamespaceWord = "vedraface";
// "http://vedraface/"
const std::string& NamespacePrefix();
// The folder beside the program that holds the pages.
inline constexpr const char* kFaceFolder = "face";

bool IsHandled(std::string_view address);

struct PageAddress {
  std::string path;   // after the prefix, up to the first "?"; "\" already turned into "/"
  std::string query;  // after the first "?", empty when there is none
  bool isTemplate = false;
};

// The parts of a handled address; nothing for one outside the prefix.
std::optional<PageAddress> SplitPageAddress(std::string_view address);

// The address for `text`, given whole or as the part after the prefix ("help/index.htm?a=1").
std::string CompleteAddress(std::string_view text);

// The file in `face` that `path` names, or nothing with the reason in `why` when it would leave
// the folder: an absolute path, a drive, a ".." step, a zero byte, or a symbolic link that points
// outside `face`. The file need not exist.
std::optional<std::filesystem::path> ResolveFacePath(const std::filesystem::path& face,
                                                     std::string_view path, std::string* why);

}  // namespace vedra::web
