/*
 * Checks the platform layer: GBK conversion in both directions and how it treats bad bytes,
 * cutting GBK text to a byte width without splitting a character, choosing and creating the
 * program folder, the format of the adapter address, and starting a program detached. Each test
 * stands alone; the folder and process tests work inside a TempFolder so nothing outside is
 * touched.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "platform/adapter_address.h"
#include "platform/codec.h"
#include "platform/program_folder.h"
#include "temp_folder.h"

namespace fs = std::filesystem;
using namespace vedra;

// Each sample goes to GBK and back and must come out byte for byte. The empty string must stay
// empty, and the characters outside the two-byte range only survive if the conversion also covers
// the longer forms.
TEST(Codec, RoundTripsChineseAndRareCharacters) {
  const std::string samples[] = {"张三", "短信助手 Vedra 1.00", "𠀀 and €", "ａｂ θ ①", ""};
  for (const auto& utf8 : samples) EXPECT_EQ(FromGbk(ToGbk(utf8)), utf8) << utf8;
  EXPECT_EQ(ToGbk("张三"), "\xD5\xC5\xC8\xFD");  // GBK bytes, as the wire and the files hold them
}

// One invalid UTF-8 byte becomes a single '?' and the letters around it are kept.
TEST(Codec, BadInputIsReplacedNotDropped) {
  EXPECT_EQ(ToGbk("a\xFF"
                  "b"),
            "a?b");
  // In the other direction a lone lead byte at the end becomes U+FFFD, whose UTF-8 form is EF BF
  // BD.
  EXPECT_EQ(FromGbk("a\xD5"), "a\xEF\xBF\xBD");  // a lead byte cut off at the end
}

TEST(Codec, CutNeverSplitsACharacter) {
  const std::string name = ToGbk("李a小明");  // 2 + 1 + 2 + 2 bytes
  // The widths follow the 2+1+2+2 layout. Width 1 cannot hold the two-byte first character, so the
  // result is empty. Width 4 holds three bytes plus half of the third character, so it stays at
  // three bytes.
  const std::pair<std::size_t, std::string> cases[] = {{0, ""},      {1, ""},        {2, "李"},
                                                       {3, "李a"},   {4, "李a"},     {5, "李a小"},
                                                       {6, "李a小"}, {99, "李a小明"}};
  for (auto [width, expected] : cases)
    EXPECT_EQ(FromGbk(std::string(GbkCut(name, width))), expected) << width;
  const std::string four = ToGbk("a𠀀");  // GB18030 four-byte form
  // Width 4 leaves three bytes of the four-byte character, so only "a" is kept; width 5 (1 + 4)
  // keeps it all.
  EXPECT_EQ(GbkCut(four, 4), "a");
  EXPECT_EQ(GbkCut(four, 5), four);
}

TEST(ProgramFolder, ChoosesInOrderAndCreatesDatas) {
  TempFolder t;
  fs::path arg = t.path() / "arg", env = t.path() / "env", exe = t.path() / "exe",
           user = t.path() / "user";
  fs::create_directories(exe);
  struct Case {
    const char* name;
    bool withArg, withEnv, exeWritable;
    fs::path expected;
  };
  const Case cases[] = {{"--home wins", true, true, true, arg},
                        {"then VEDRA_HOME", false, true, true, env},
                        {"then a writable executable folder", false, false, true, exe},
                        {"else the per-user folder", false, false, false, user}};
  // The cases run in order of precedence, and the executable folder's mode is changed for each
  // one, so only the last case sees it read-only.
  for (const auto& c : cases) {
    ::chmod(exe.c_str(), c.exeWritable ? 0755 : 0555);
    // When the process runs as root the read-only mode has no effect, and the per-user fallback
    // cannot be reached, so that case is skipped.
    if (!c.exeWritable && ::access(exe.c_str(), W_OK) == 0) continue;  // root writes anyway
    ProgramFolderChoice choice;
    if (c.withArg) choice.homeArgument = arg;
    if (c.withEnv) choice.homeEnvironment = env;
    choice.executableFolder = exe;
    choice.userDataFolder = user;
    std::string folder = ResolveProgramFolder(choice);
    // The chosen folder comes back as a string with a trailing '/'.
    EXPECT_EQ(folder, c.expected.string() + "/") << c.name;
    EXPECT_TRUE(fs::is_directory(c.expected / "datas")) << c.name;
    // The datas subfolder is created with owner-only permissions (0700).
    EXPECT_EQ(fs::status(c.expected / "datas").permissions() & fs::perms::all, fs::perms::owner_all)
        << c.name;
  }
  ::chmod(exe.c_str(), 0755);
}

TEST(AdapterAddress, IsEmptyOrSixUpperCaseHexPairs) {
  std::string mac = FirstAdapterAddress();
  if (mac.empty()) GTEST_SKIP() << "no network adapter here";
  // 17 characters are six hex pairs and five separators; the separators sit at positions where i %
  // 3 == 2 (2, 5, 8, ...).
  ASSERT_EQ(mac.size(), 17u);
  for (std::size_t i = 0; i < mac.size(); ++i) {
    if (i % 3 == 2)
      EXPECT_EQ(mac[i], '-');
    else
      EXPECT_TRUE(std::isdigit(mac[i]) || (mac[i] >= 'A' && mac[i] <= 'F')) << mac;
  }
}

TEST(StartDetached, StartsTheProgramWithItsArgumentsAndReportsFailure) {
  TempFolder t;
  fs::path marker = t.path() / "started";
  // With sh -c the word "again" becomes $0 and the marker path $1, so the file receives "again"
  // only if every argument arrived in order.
  ASSERT_TRUE(StartDetached("/bin/sh", {"-c", "echo \"$0\" > \"$1\"", "again", marker.string()}));
  // The start does not wait for the child, so the test polls for up to 200 × 10 ms = 2 s.
  for (int i = 0; i < 200 && !fs::exists(marker); ++i) ::usleep(10000);
  std::ifstream in(marker);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "again");
  // A program that does not exist must be reported as a failure and must not start anything.
  EXPECT_FALSE(StartDetached(t.path() / "no-such-program", {}));
}
