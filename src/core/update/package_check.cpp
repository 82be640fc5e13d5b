/*
 * Checks a downloaded update before it is installed. It refuses encoded, unsized, empty or
 * oversized answers and redirects to another origin. It reads the published SHA-256 digest file
 * and compares it with the file's own digest. It reads the control fields that dpkg-deb --info
 * reports and compares versions in dpkg's order. Each Refuse function returns a reason text, or
 * nullopt when it has no objection. RefuseInstaller runs the digest check first, when a digest was
 * published, then checks the package's name and version against the picked and the running
 * version. It also chooses the command that opens or installs the package.
 */
#include "update/package_check.h"

#include <openssl/evp.h>

#include <array>
#include <cctype>
#include <fstream>
#include <memory>

#include "platform/run_process.h"

namespace vedra::update {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Strips blanks and tabs at both ends, and a carriage return at the end only, so a CRLF line loses
// its '\r'.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The character at i, or 0 past the end (the end of a part sorts as 0).
char At(std::string_view s, std::size_t i) { return i < s.size() ? s[i] : '\0'; }

// Weight of a character in a non-digit run. Digits and the end of a part weigh 0, letters their
// code, and '~' weighs −1, below even the end. Other characters weigh their code plus 256, after
// every letter. So "1.0~rc1" sorts before "1.0": at the '~' the other part has ended, and −1 < 0.
int Order(char c) {
  if (IsDigit(c)) return 0;
  if (IsAlpha(c)) return static_cast<unsigned char>(c);
  if (c == '~') return -1;
  if (c) return static_cast<unsigned char>(c) + 256;
  return 0;
}

// dpkg's comparison of one part (upstream version or revision).
int ComparePart(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    // Compares the non-digit runs one character at a time and stops only when both sides stand at
    // a digit or at their end.
    while ((i < a.size() && !IsDigit(a[i])) || (j < b.size() && !IsDigit(b[j]))) {
      const int ac = Order(At(a, i)), bc = Order(At(b, j));
      if (ac != bc) return ac - bc;
      ++i;
      ++j;
    }
    while (At(a, i) == '0') ++i;
    while (At(b, j) == '0') ++j;
    int firstDiff = 0;
    // A longer digit run, once its zeros are skipped, wins outright; otherwise the first differing
    // digit decides. For "12" against "9": firstDiff = 1 − 9, but a still has its '2', so the
    // result is 1.
    while (IsDigit(At(a, i)) && IsDigit(At(b, j))) {
      if (!firstDiff) firstDiff = At(a, i) - At(b, j);
      ++i;
      ++j;
    }
    if (IsDigit(At(a, i))) return 1;
    if (IsDigit(At(b, j))) return -1;
    if (firstDiff) return firstDiff;
  }
  return 0;
}

struct Version {
  std::uint64_t epoch = 0;
  std::string_view upstream, revision;
};

// An epoch is taken only from 1 to 9 digits before the first colon (at most 9 digits, so it fits
// in uint64). Otherwise the colon stays in the upstream part. The revision is what follows the
// last '-'. For "2:1.4-3" this gives epoch 2, upstream "1.4" and revision "3".
Version Split(std::string_view v) {
  Version out;
  const auto colon = v.find(':');
  if (colon != std::string_view::npos && colon > 0 && colon <= 9) {
    bool digits = true;
    for (char c : v.substr(0, colon)) digits = digits && IsDigit(c);
    if (digits) {
      for (char c : v.substr(0, colon)) out.epoch = out.epoch * 10 + (c - '0');
      v.remove_prefix(colon + 1);
    }
  }
  const auto dash = v.rfind('-');
  if (dash != std::string_view::npos) {
    out.revision = v.substr(dash + 1);
    v = v.substr(0, dash);
  }
  out.upstream = v;
  return out;
}

std::string Hex(const unsigned char* bytes, std::size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

}  // namespace

// Allows at most 18 digits, so n stays below 10^18 and cannot overflow int64. A sign, an inner
// blank or an empty header gives nullopt.
std::optional<std::int64_t> DeclaredLength(bool present, std::string_view header) {
  if (!present) return std::nullopt;
  header = Trim(header);
  if (header.empty() || header.size() > 18) return std::nullopt;
  std::int64_t n = 0;
  for (char c : header) {
    if (!IsDigit(c)) return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

std::optional<std::string> RefuseHeaders(bool lengthPresent, std::string_view contentLength,
                                         std::string_view contentEncoding, std::int64_t maxBytes) {
  // The encoding is checked before the length. No header, or "identity" in any case, passes.
  const std::string encoding = Lower(Trim(contentEncoding));
  if (!encoding.empty() && encoding != "identity")
    return "the answer is encoded (" + encoding + "), not the installer's own bytes";
  const auto length = DeclaredLength(lengthPresent, contentLength);
  if (!lengthPresent) return std::string("the answer declares no length");
  if (!length) return "the declared length is not a number: " + std::string(contentLength);
  if (*length == 0) return std::string("the answer is empty");
  if (*length > maxBytes) return "the declared length is too large: " + std::to_string(*length);
  return std::nullopt;
}

// Scheme and host compare case-insensitively, the port exactly. A redirect to another path on the
// same origin passes.
std::optional<std::string> RefuseRedirect(const Origin& from, const Origin& to) {
  if (Lower(from.scheme) != Lower(to.scheme))
    return "redirected from " + from.scheme + " to " + to.scheme;
  if (Lower(from.host) != Lower(to.host) || from.port != to.port)
    return "redirected to another server: " + to.host + ":" + std::to_string(to.port);
  return std::nullopt;
}

// The epoch decides first, then upstream, then revision. Each result is reduced to −1, 0 or 1.
int CompareVersions(std::string_view a, std::string_view b) {
  const Version x = Split(a), y = Split(b);
  if (x.epoch != y.epoch) return x.epoch < y.epoch ? -1 : 1;
  if (int c = ComparePart(x.upstream, y.upstream)) return c < 0 ? -1 : 1;
  if (int c = ComparePart(x.revision, y.revision)) return c < 0 ? -1 : 1;
  return 0;
}

// Reads the "Name: value" lines of dpkg-deb --info output. It skips lines without a single-blank
// indent, such as the archive summary, continuation lines and names containing blanks. When a name
// appears twice, compared case-insensitively, the first occurrence wins.
std::vector<std::pair<std::string, std::string>> ControlFields(std::string_view info) {
  std::vector<std::pair<std::string, std::string>> fields;
  while (!info.empty()) {
    const auto end = info.find('\n');
    std::string_view line = info.substr(0, end);
    info = end == std::string_view::npos ? std::string_view() : info.substr(end + 1);
    // Control fields are indented by one blank; their continuation lines by two.
    if (line.size() < 2 || line[0] != ' ' || line[1] == ' ' || line[1] == '\t') continue;
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string name(Trim(line.substr(1, colon - 1)));
    if (name.empty() || name.find(' ') != std::string::npos) continue;
    bool seen = false;
    for (const auto& f : fields) seen = seen || Lower(f.first) == Lower(name);
    if (!seen) fields.emplace_back(std::move(name), std::string(Trim(line.substr(colon + 1))));
  }
  return fields;
}

std::optional<std::string> RefusePackageFields(
    const std::vector<std::pair<std::string, std::string>>& fields, const std::string& picked,
    const std::string& running) {
  // Looks names up case-insensitively, like ControlFields' duplicate check.
  auto field = [&](const char* name) -> std::optional<std::string> {
    for (const auto& [n, v] : fields)
      if (Lower(n) == Lower(name)) return v;
    return std::nullopt;
  };
  const auto package = field("Package");
  const auto version = field("Version");
  if (!package || !version) return std::string("not a Debian package: no name or version");
  if (*package != kPackageName) return "a package of another program: " + *package;
  // Compares in dpkg order, so "1.0" and "1.00" count as the same version. The package must also
  // be strictly newer than the running version.
  if (CompareVersions(*version, picked) != 0)
    return "the package is version " + *version + ", not " + picked;
  if (CompareVersions(*version, running) <= 0)
    return "the package's version " + *version + " is not newer than " + running;
  return std::nullopt;
}

// Accepts sha256sum's one-line format: 64 hex digits, optionally followed by a blank, a '*' mark
// and the installer's name, which must match exactly. The result is lower-case, to compare with
// Hex's output.
std::optional<std::string> PublishedDigest(std::string_view text, std::string_view installerName) {
  if (text.size() > kMaxDigestBytes) return std::nullopt;
  // One line, with or without its line end.
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  if (text.find('\n') != std::string_view::npos) return std::nullopt;
  text = Trim(text);
  if (text.size() < 64) return std::nullopt;
  for (char c : text.substr(0, 64))
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
  std::string_view rest = text.substr(64);
  if (!rest.empty()) {
    // A 65th hex digit, or anything other than a blank right after the digest, is refused.
    if (rest[0] != ' ' && rest[0] != '\t') return std::nullopt;
    rest = Trim(rest);
    if (!rest.empty() && rest[0] == '*') rest.remove_prefix(1);
    if (!rest.empty() && rest != installerName) return std::nullopt;
  }
  return Lower(text.substr(0, 64));
}

std::string DigestFileName(const std::string& installerName) { return installerName + ".sha256"; }

DigestAnswer ReadDigestAnswer(bool transferError, int httpStatus, std::string_view body,
                              std::string_view installerName) {
  DigestAnswer answer;
  // With no digest published the answer stays as default-constructed and carries no digest, so
  // RefuseInstaller skips the digest comparison.
  if (httpStatus == 404 || httpStatus == 410) return answer;  // none published
  // Any other failure, including a transfer error under a 2xx status, is a refusal rather than
  // "none published".
  if (transferError || httpStatus < 200 || httpStatus > 299) {
    answer.refusal =
        "the digest file could not be read (status " + std::to_string(httpStatus) + ")";
    return answer;
  }
  answer.digest = PublishedDigest(body, installerName);
  if (!answer.digest)
    answer.refusal = std::string("the digest file is not a digest of the installer");
  return answer;
}

std::string Sha256Hex(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  // For SHA-256 length becomes 32, so Hex returns 64 characters, the form PublishedDigest gives.
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
  return Hex(digest.data(), length);
}

std::optional<std::string> FileSha256(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  DigestContext ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
  std::array<char, 65536> buffer;
  // Reads in 64 KiB blocks. The last, short block still counts through gcount. bad() tells a read
  // error apart from the normal end of the file.
  while (in) {
    in.read(buffer.data(), buffer.size());
    if (in.gcount() > 0) EVP_DigestUpdate(ctx.get(), buffer.data(), in.gcount());
  }
  if (in.bad()) return std::nullopt;
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1) return std::nullopt;
  return Hex(digest.data(), length);
}

std::optional<std::string> RefuseInstaller(const std::filesystem::path& file,
                                           const std::string& picked, const std::string& running,
                                           const std::optional<std::string>& publishedDigest,
                                           const PackageInspector& inspect) {
  // Without a published digest, only the package fields are checked.
  if (publishedDigest) {
    const auto actual = FileSha256(file);
    if (!actual) return std::string("the downloaded file cannot be read");
    if (*actual != *publishedDigest)
      return "the digest does not match: " + *actual + " instead of " + *publishedDigest;
  }
  // A missing inspector counts as a failed inspection.
  const auto info = inspect ? inspect(file) : std::nullopt;
  if (!info) return std::string("not a Debian package (dpkg-deb --info failed)");
  return RefusePackageFields(ControlFields(*info), picked, running);
}

std::optional<std::string> InspectWithDpkgDeb(const std::filesystem::path& file) {
  // Output is capped at 64 KiB and 10 seconds. Truncated output is refused rather than parsed in
  // part.
  const auto result =
      RunAndCapture({"dpkg-deb", "--info", file.string()}, 64 * 1024, std::chrono::seconds(10));
  if (!result || result->exitCode != 0 || result->truncated) return std::nullopt;
  return result->output;
}

std::vector<std::string> InstallerCommand(const std::string& override, bool desktopOpensDebs,
                                          const std::string& file) {
  // An override command gets the file as its only argument. Otherwise the desktop's handler for
  // .deb files opens it, or else apt-get installs it through pkexec.
  if (!override.empty()) return {override, file};
  if (desktopOpensDebs) return {"xdg-open", file};
  return {"pkexec", "apt-get", "install", file};
}

bool DesktopOpensDebs() {
  const auto result =
      RunAndCapture({"xdg-mime", "query", "default", "application/vnd.debian.binary-package"}, 4096,
                    std::chrono::seconds(5));
  if (!result || result->exitCode != 0) return false;
  // xdg-mime prints the name of the default handler. Output that is only blank means no handler is
  // set.
  for (unsigned char c : result->output)
    if (!std::isspace(c)) return true;  // a desktop file's name
  return false;
}

}  // namespace vedra::update
