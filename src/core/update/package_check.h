#pragma once
// What an update download must pass before anything is kept or opened: the answer's headers, the
// redirects, the published digest, and the package itself (a Debian package named "vedra" of the
// version the user picked, newer than the running program). The form only fetches and reports.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vedra::update {

// The name every update package must carry.
inline constexpr const char* kPackageName = "vedra";
// Largest installer accepted; a server announcing more is refused before a byte is kept.
inline constexpr std::int64_t kMaxInstallerBytes = std::int64_t(1) << 30;
// Largest digest file read.
inline constexpr std::size_t kMaxDigestBytes = 1024;

// The declared length of an answer: its Content-Length header as sent (`present` false when
// there was none). Nothing unless it is a plain decimal number without sign or blanks inside.
std::optional<std::int64_t> DeclaredLength(bool present, std::string_view header);

// The answer's headers, before anything is kept: it must declare its length (so that a cut
// download is known as such), within kMaxInstallerBytes, and carry the bytes as they are (no
// content encoding other than "identity"). The reason (English) when refused.
std::optional<std::string> RefuseHeaders(bool lengthPresent, std::string_view contentLength,
                                         std::string_view contentEncoding,
                                         std::int64_t maxBytes = kMaxInstallerBytes);

// Where an address points, as the redirect check compares it (scheme and host lower case, the
// port made explicit: 80 for http, 443 for https).
struct Origin {
  std::string scheme;
  std::string host;
  int port = -1;
};
// A redirect is followed only to the same scheme, host and port as the address asked for. The
// reason when refused.
std::optional<std::string> RefuseRedirect(const Origin& from, const Origin& to);

// Debian's version order (epoch, upstream version, revision; "~" sorts before anything, even
// the end): negative, zero or positive as a is older than, the same as or newer than b.
int CompareVersions(std::string_view a, std::string_view b);

// The control fields printed by `dpkg-deb --info FILE` (lines " Name: value"), first value of
// each name; continuation lines are not kept.
std::vector<std::pair<std::string, std::string>> ControlFields(std::string_view info);

// The package's fields against what the user picked: its name must be kPackageName, its version
// the picked one and newer than `running`. The reason when refused.
std::optional<std::string> RefusePackageFields(
    const std::vector<std::pair<std::string, std::string>>& fields, const std::string& picked,
    const std::string& running);

// The digest published beside the installer ("update<version>.deb.sha256"): 64 hexadecimal
// digits, alone or followed by blanks and the installer's name (as sha256sum writes it, "*"
// marking binary mode). Lower case; nothing when the text is not that or names another file.
std::optional<std::string> PublishedDigest(std::string_view text, std::string_view installerName);
std::string DigestFileName(const std::string& installerName);  // installerName + ".sha256"

// What the answer to the digest file means: 404 (or 410) says none is published, which is
// accepted; a published digest is read; anything else (a failed transfer, another status, a text
// that is not a digest of this installer) refuses the update, since it cannot be checked.
struct DigestAnswer {
  std::optional<std::string> digest;  // lower-case hex, when published
  std::optional<std::string> refusal;
};
DigestAnswer ReadDigestAnswer(bool transferError, int httpStatus, std::string_view body,
                              std::string_view installerName);

// The SHA-256 of a file in lower-case hex; nothing when it cannot be read.
std::optional<std::string> FileSha256(const std::filesystem::path& file);
std::string Sha256Hex(std::string_view bytes);

// Everything about the saved file: the digest when one was published, then `dpkg-deb --info`
// (`inspect` runs it and gives its output; nothing when it failed). The reason when refused.
using PackageInspector = std::function<std::optional<std::string>(const std::filesystem::path&)>;
std::optional<std::string> RefuseInstaller(const std::filesystem::path& file,
                                           const std::string& picked, const std::string& running,
                                           const std::optional<std::string>& publishedDigest,
                                           const PackageInspector& inspect);
// Runs `dpkg-deb --info FILE` (10 s, 64 KB of output at most): its output when it succeeded.
std::optional<std::string> InspectWithDpkgDeb(const std::filesystem::path& file);

// The command that opens a checked package: `override` when set (a deployment's or a test's
// installer command), else the desktop's association of .deb files through xdg-open when there
// is one, else "pkexec apt-get install FILE" (FILE is absolute, so apt takes it as a file).
std::vector<std::string> InstallerCommand(const std::string& override, bool desktopOpensDebs,
                                          const std::string& file);
// Whether the desktop names a program for Debian packages (xdg-mime query default).
bool DesktopOpensDebs();

}  // namespace vedra::update
