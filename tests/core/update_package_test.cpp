// What an update download must pass before it is kept or opened, with packages made by dpkg-deb,
// and where an installed program finds its files.
#include <gtest/gtest.h>

#include <fstream>

#include "deb_fixture.h"
#include "platform/program_folder.h"
#include "platform/run_process.h"
#include "temp_folder.h"
#include "update/package_check.h"
#include "update/update_rules.h"

using namespace vedra;
using namespace vedra::update;
namespace fs = std::filesystem;

TEST(UpdatePackage, DebianVersionOrder) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"1.02", "1.01", 1},    {"1.01", "1.02", -1},    {"1.02", "1.02", 0},
      {"1.10", "1.9", 1},  // numbers, not characters
      {"1.02", "01.02", 0},   {"0:1.02", "1.02", 0},   {"1:0.9", "2.0", 1},  // the epoch first
      {"1.0~rc1", "1.0", -1},  // "~" before the end: a pre-release is older
      {"1.0", "1.0-1", -1},   {"1.0-2", "1.0-10", -1}, {"1.0a", "1.0", 1},
      {"1.0+b1", "1.0a", 1},  // letters before other characters
  };
  // Each pair is checked both ways, so the order must reverse when the arguments swap. For
  // example, "1.10" against "1.9" compares the digit runs 10 and 9, giving 1 one way and -1 the
  // other.
  for (const Case& c : cases) {
    EXPECT_EQ(CompareVersions(c.a, c.b), c.order) << c.a << " " << c.b;
    EXPECT_EQ(CompareVersions(c.b, c.a), -c.order) << c.b << " " << c.a;
  }
}

TEST(UpdatePackage, AnswerHeaders) {
  struct Case {
    bool present;
    const char* length;
    const char* encoding;
    bool accepted;
  } cases[] = {
      {true, "1000", "", true},
      {true, " 1000 ", "identity", true},
      {false, "", "", false},           // no declared length: a cut connection would pass
      {true, "", "", false},            // declared, but empty
      {true, "-5", "", false},          // not a plain number
      {true, "10 00", "", false},       //
      {true, "0x10", "", false},        //
      {true, "0", "", false},           // nothing to install
      {true, "1000", "gzip", false},    // not the installer's own bytes
      {true, "1000", "GZip", false},    //
      {true, "1000", "br", false},      //
      {true, "2147483648", "", false},  // over the limit of 1 GiB
      {true, "99999999999999999999", "", false},
  };
  // RefuseHeaders returns a reason when it refuses and nothing when the download may go on. Spaces
  // around the length are accepted. Only a plain positive decimal under the limit passes, and the
  // encoding must be empty or "identity".
  for (const Case& c : cases)
    EXPECT_EQ(!RefuseHeaders(c.present, c.length, c.encoding).has_value(), c.accepted)
        << c.present << " '" << c.length << "' '" << c.encoding << "'";
  // DeclaredLength gives the number only when the length header was present.
  EXPECT_EQ(DeclaredLength(true, "300000"), 300000);
  EXPECT_EQ(DeclaredLength(false, "300000"), std::nullopt);
}

TEST(UpdatePackage, RedirectsStayOnTheServer) {
  // A redirect is followed only to the same scheme, host and port. Scheme and host compare without
  // regard to case.
  const Origin from{"http", "updates.example.org", 80};
  struct Case {
    Origin to;
    bool followed;
  } cases[] = {
      {{"http", "updates.example.org", 80}, true},
      {{"HTTP", "Updates.Example.org", 80}, true},     // names without regard to case
      {{"http", "mirror.example.org", 80}, false},     // another host
      {{"https", "updates.example.org", 443}, false},  // another scheme
      {{"http", "updates.example.org", 8080}, false},  // another port: another server
      {{"ftp", "updates.example.org", 80}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(!RefuseRedirect(from, c.to).has_value(), c.followed) << c.to.scheme << c.to.host;
}

TEST(UpdatePackage, PublishedDigest) {
  // These are the same 64-digit digest in lowercase and uppercase. A digest published in uppercase
  // is expected back in lowercase.
  const std::string hex(64, 'a');
  const std::string upper(64, 'A');
  struct Case {
    std::string text;
    std::optional<std::string> digest;
  } cases[] = {
      {hex, hex},
      {hex + "\n", hex},
      {hex + "\r\n", hex},
      {upper + "  update1.02.deb\n", hex},         // as sha256sum writes it
      {hex + " *update1.02.deb\n", hex},           // binary mode
      {hex + "  update1.01.deb\n", std::nullopt},  // another file's
      {hex + "x", std::nullopt},
      {hex.substr(1), std::nullopt},
      {std::string(63, 'a') + "g", std::nullopt},
      {hex + "\n" + hex + "\n", std::nullopt},  // two lines
      {"", std::nullopt},
      {"<html>not found</html>", std::nullopt},
      {hex + std::string(2000, ' '), std::nullopt},  // over the limit
  };
  // Accepts one line of 64 hex digits, optionally followed by this file's exact name after two
  // spaces or after a space and '*'. Any other name, a second line, an empty body, or padding past
  // the length limit gives nothing.
  for (const Case& c : cases)
    EXPECT_EQ(PublishedDigest(c.text, "update1.02.deb"), c.digest) << c.text.substr(0, 80);

  struct Answer {
    bool error;
    int status;
    std::string body;
    bool refused;
    bool digest;
  } answers[] = {
      {false, 200, hex + "  update1.02.deb\n", false, true},
      {true, 404, "not found\n", false, false},  // none published: the other checks decide
      {true, 410, "", false, false},
      {true, 500, "", true, false},  // published or not cannot be told
      {true, 0, "", true, false},    // no answer
      {false, 200, "garbage", true, false},
      {true, 403, "", true, false},
  };
  // 404 and 410 mean no digest is published, so there is neither a refusal nor a digest. Other
  // errors, no answer at all, or a 200 whose body is not a digest cannot show either way, so they
  // refuse.
  for (const Answer& a : answers) {
    const DigestAnswer got = ReadDigestAnswer(a.error, a.status, a.body, "update1.02.deb");
    EXPECT_EQ(got.refusal.has_value(), a.refused) << a.status;
    EXPECT_EQ(got.digest.has_value(), a.digest) << a.status;
  }
  // The digest is looked for under the package's name plus ".sha256".
  EXPECT_EQ(DigestFileName("update1.02.deb"), "update1.02.deb.sha256");
  // A known digest of "abc" checks the hex form: 64 lowercase digits.
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(UpdatePackage, PackagesMadeByDpkgDeb) {
  TempFolder temp;
  // Writes the bytes to a file in the temporary folder and returns its path.
  auto save = [&](const std::string& bytes, const std::string& name) {
    const fs::path p = temp.path() / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  };
  const std::string good = debtest::MakeDeb(temp.path(), "vedra", "1.02", 1000);
  // Stops the test when dpkg-deb could not build the package.
  ASSERT_FALSE(good.empty()) << "dpkg-deb could not build the test package";
  const fs::path goodFile = save(good, "good.deb");
  // The digest of the saved file must equal the digest of the same bytes in memory.
  const std::string digest = *FileSha256(goodFile);
  EXPECT_EQ(digest, Sha256Hex(good));

  struct Case {
    const char* what;
    fs::path file;
    std::string picked, running;
    std::optional<std::string> digest;
    bool accepted;
  } cases[] = {
      {"good", goodFile, "1.02", "1.00", std::nullopt, true},
      {"good, digest matches", goodFile, "1.02", "1.00", digest, true},
      {"digest differs", goodFile, "1.02", "1.00", std::string(64, '0'), false},
      {"another program", save(debtest::MakeDeb(temp.path(), "vedra-tools", "1.02"), "tools.deb"),
       "1.02", "1.00", std::nullopt, false},
      {"not the version picked", goodFile, "1.03", "1.00", std::nullopt, false},
      {"older than the running one",
       save(debtest::MakeDeb(temp.path(), "vedra", "0.99"), "old.deb"), "0.99", "1.00",
       std::nullopt, false},
      {"the running one again", goodFile, "1.02", "1.02", std::nullopt, false},
      {"not a package", save(std::string(5000, 'x'), "x.deb"), "1.02", "1.00", std::nullopt, false},
      {"cut in half", save(good.substr(0, good.size() / 2), "half.deb"), "1.02", "1.00",
       std::nullopt, false},
      {"missing", temp.path() / "none.deb", "1.02", "1.00", std::nullopt, false},
  };
  for (const Case& c : cases) {
    // RefuseInstaller takes the file, the version picked, the version running, an optional
    // published digest and the inspector that reads the package. It accepts only package vedra at
    // exactly the picked version, newer than the running one, matching the digest when given.
    const auto refusal = RefuseInstaller(c.file, c.picked, c.running, c.digest, InspectWithDpkgDeb);
    EXPECT_EQ(!refusal.has_value(), c.accepted) << c.what << ": " << refusal.value_or("");
  }

  const auto info = InspectWithDpkgDeb(goodFile);
  ASSERT_TRUE(info);
  // ControlFields lists the inspected fields in order of first appearance: here Package first and
  // Version second.
  const auto fields = ControlFields(*info);
  ASSERT_GE(fields.size(), 2u);
  EXPECT_EQ(fields[0], (std::pair<std::string, std::string>{"Package", "vedra"}));
  EXPECT_EQ(fields[1], (std::pair<std::string, std::string>{"Version", "1.02"}));
  // The description's continuation line is not a field; a repeated name keeps the first value.
  EXPECT_EQ(ControlFields(" Package: a\n  Version: 9\n Package: b\n Version: 1\n"),
            (std::vector<std::pair<std::string, std::string>>{{"Package", "a"}, {"Version", "1"}}));
}

TEST(UpdatePackage, InstallerCommand) {
  // An empty first argument with true hands the package to xdg-open; with false, to pkexec apt-get
  // install. A non-empty first argument is run with the package path alone.
  EXPECT_EQ(InstallerCommand("", true, "/home/u/Downloads/update1.02.deb"),
            (std::vector<std::string>{"xdg-open", "/home/u/Downloads/update1.02.deb"}));
  EXPECT_EQ(InstallerCommand("", false, "/d/update1.02.deb"),
            (std::vector<std::string>{"pkexec", "apt-get", "install", "/d/update1.02.deb"}));
  EXPECT_EQ(InstallerCommand("/opt/x/install", false, "/d/u.deb"),
            (std::vector<std::string>{"/opt/x/install", "/d/u.deb"}));
}

TEST(RunAndCapture, OutputLimitAndTimeLimit) {
  // The child writes 100000 bytes against a 1000-byte limit, and only the first 1000 are kept.
  const auto big =
      RunAndCapture({"sh", "-c", "head -c 100000 /dev/zero"}, 1000, std::chrono::seconds(10));
  ASSERT_TRUE(big);
  EXPECT_EQ(big->output.size(), 1000u);
  EXPECT_TRUE(big->truncated);
  EXPECT_EQ(big->exitCode, 0);  // drained to the end, not killed by a full pipe

  const auto start = std::chrono::steady_clock::now();
  // A 200 ms limit on a 30-second sleep stops the child, which is marked timed out with exit code
  // -1. The whole run must stay well inside 10 seconds.
  const auto slow = RunAndCapture({"sleep", "30"}, 100, std::chrono::milliseconds(200));
  ASSERT_TRUE(slow);
  EXPECT_TRUE(slow->timedOut);
  EXPECT_EQ(slow->exitCode, -1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));

  // Both the output and a nonzero exit code are returned. A program that cannot start gives no
  // result at all.
  const auto failed = RunAndCapture({"sh", "-c", "echo hi; exit 3"}, 100, std::chrono::seconds(10));
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->output, "hi\n");
  EXPECT_EQ(failed->exitCode, 3);
  EXPECT_FALSE(RunAndCapture({"/nonexistent/program"}, 100, std::chrono::seconds(1)));
}

TEST(ProgramFolder, InstalledAndPortable) {
  TempFolder temp;
  const fs::path prefix = temp.path() / "usr";
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "share/vedra/Images");
  const fs::path portable = temp.path() / "portable";
  fs::create_directories(portable);
  const fs::path user = temp.path() / "user/.local/share/Vedra";

  // Folders are resolved from the executable's folder and normalised, so prefix/bin/../share/vedra
  // equals prefix/share/vedra. The module folder need not exist. The portable folder has no data
  // folder beside it, so it gives nothing.
  const auto installed =
      FindInstalledFiles(prefix / "bin", "../share/vedra", "../lib/vedra/Modules");
  ASSERT_TRUE(installed);
  EXPECT_EQ(installed->dataFolder, prefix / "share/vedra");
  EXPECT_EQ(installed->moduleFolder, prefix / "lib/vedra/Modules");
  EXPECT_FALSE(FindInstalledFiles(portable, "../share/vedra", "../lib/vedra/Modules"));

  struct Case {
    const char* what;
    std::optional<fs::path> home, env;
    fs::path exe;
    bool installed;
    fs::path expected;
  } cases[] = {
      // An installed program never writes beside its executable, even where it may (root).
      {"installed", {}, {}, prefix / "bin", true, user},
      {"installed, --home", temp.path() / "h", {}, prefix / "bin", true, temp.path() / "h"},
      {"installed, VEDRA_HOME", {}, temp.path() / "e", prefix / "bin", true, temp.path() / "e"},
      {"--home before VEDRA_HOME", temp.path() / "h", temp.path() / "e", portable, false,
       temp.path() / "h"},
      {"portable", {}, {}, portable, false, portable},
  };
  // The folder is chosen in this order: --home, then VEDRA_HOME, then the per-user data folder
  // when installed or the executable's folder when portable. The result ends in "/".
  for (const Case& c : cases) {
    ProgramFolderChoice choice;
    choice.homeArgument = c.home;
    choice.homeEnvironment = c.env;
    choice.executableFolder = c.exe;
    choice.userDataFolder = user;
    choice.installed = c.installed;
    EXPECT_EQ(ResolveProgramFolder(choice), c.expected.string() + "/") << c.what;
  }

  const std::string folder = user.string() + "/";
  // Shipped files come from the installed data folder, or from the program folder when not
  // installed. Modules are looked for in the installed folder first, then in the user's Modules
  // folder.
  EXPECT_EQ(ShippedFolder(folder, installed), prefix / "share/vedra");
  EXPECT_EQ(ShippedFolder(folder, std::nullopt), fs::path(folder));
  EXPECT_EQ(ModuleFolders(folder, installed),
            (std::vector<fs::path>{prefix / "lib/vedra/Modules", user / "Modules"}));
  EXPECT_EQ(ModuleFolders(folder, std::nullopt), std::vector<fs::path>{user / "Modules"});

  // An absolute first argument gets Vedra appended. A relative or null one falls back to
  // .local/share/Vedra under the home folder. With neither argument, the result is an empty path.
  EXPECT_EQ(PerUserDataFolder("/x/data", "/home/u"), fs::path("/x/data/Vedra"));
  EXPECT_EQ(PerUserDataFolder("relative", "/home/u"), fs::path("/home/u/.local/share/Vedra"));
  EXPECT_EQ(PerUserDataFolder(nullptr, "/home/u"), fs::path("/home/u/.local/share/Vedra"));
  EXPECT_EQ(PerUserDataFolder(nullptr, nullptr), fs::path());
}
