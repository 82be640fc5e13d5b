/*
 * Recognizes addresses under the namespace prefix and splits them into a path inside face, a query
 * and whether the page is a template. It also maps that path to a file that must lie inside the
 * face folder. SplitPageAddress feeds the handler, and ResolveFacePath is what the page service
 * calls before reading anything.
 */
#include "web/page_address.h"

#include <algorithm>
#include <cctype>

namespace vedra::web {
namespace {

// The cast to unsigned char keeps GBK bytes above 0x7F out of the negative range that tolower does
// not accept.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::string Lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), Lower);
  return out;
}

void Say(std::string* why, const char* reason) {
  if (why) *why = reason;
}

bool Inside(const std::filesystem::path& folder, const std::filesystem::path& file) {
  auto f = folder.begin();
  auto p = file.begin();
  // Every element of folder must equal the element of file at the same place; file may go on
  // beyond them.
  for (; f != folder.end(); ++f, ++p)
    if (f->empty())
      break;  // the trailing separator of "face/"
    else if (p == file.end() || *f != *p)
      return false;
  return true;
}

}  // namespace

const std::string& NamespacePrefix() {
  static const std::string prefix = std::string("http://") + kNamespaceWord + "/";
  return prefix;
}

bool IsHandled(std::string_view address) {
  const std::string& prefix = NamespacePrefix();
  // Only the prefix is compared without regard to case; the rest of the address keeps its case.
  return address.size() >= prefix.size() && Lowered(address.substr(0, prefix.size())) == prefix;
}

std::optional<PageAddress> SplitPageAddress(std::string_view address) {
  if (!IsHandled(address)) return std::nullopt;
  std::string_view rest = address.substr(NamespacePrefix().size());
  PageAddress page;
  // Only the first "?" splits; any later ones stay in the query.
  const std::size_t question = rest.find('?');
  if (question != std::string_view::npos) {
    page.query = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  // Pages written for the other platform separate folders with "\"; both mean the same here.
  page.path = std::string(rest);
  std::replace(page.path.begin(), page.path.end(), '\\', '/');
  // Any ".htm" in the path, in any case, makes a template: "Index.HTM" and "a.html" both do.
  page.isTemplate = Lowered(page.path).find(".htm") != std::string::npos;
  return page;
}

std::string CompleteAddress(std::string_view text) {
  if (IsHandled(text)) return std::string(text);
  while (!text.empty() && (text.front() == '/' || text.front() == '\\')) text.remove_prefix(1);
  return NamespacePrefix() + std::string(text);
}

std::optional<std::filesystem::path> ResolveFacePath(const std::filesystem::path& face,
                                                     std::string_view path, std::string* why) {
  namespace fs = std::filesystem;
  std::string rel(path);
  std::replace(rel.begin(), rel.end(), '\\', '/');
  if (rel.find('\0') != std::string::npos) {
    Say(why, "the path holds a zero byte");
    return std::nullopt;
  }
  if (rel.empty()) {
    Say(why, "the address names no file");
    return std::nullopt;
  }
  // A leading "/" or a drive letter such as "C:" makes the path absolute.
  if (rel.front() == '/' || (rel.size() >= 2 && rel[1] == ':')) {
    Say(why, "an absolute path is refused");
    return std::nullopt;
  }
  const fs::path relative(rel);
  for (const fs::path& step : relative)
    if (step == "..") {
      Say(why, "a \"..\" step is refused");
      return std::nullopt;
    }
  // Follow every link that exists and check that the file still lies inside the folder.
  std::error_code ec;
  // weakly_canonical follows the links of the part that exists and normalizes the rest lexically,
  // so a link inside face that points outside is caught by Inside below.
  const fs::path root = fs::weakly_canonical(face, ec);
  if (ec) {
    Say(why, "the face folder cannot be read");
    return std::nullopt;
  }
  const fs::path file = fs::weakly_canonical(root / relative, ec);
  // The folder itself is refused too, since it names no file.
  if (ec || !Inside(root, file) || file == root) {
    Say(why, "the path leaves the face folder");
    return std::nullopt;
  }
  return file;
}

}  // namespace vedra::web
