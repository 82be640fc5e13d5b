// Saving the remembered numbers ("e_isdn") in a program folder where something was planted at the
// names a save might write through: whatever is planted, the file outside stays as it was and the
// list is saved.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "app/shell_controller.h"
#include "temp_folder.h"

using namespace vedra;
namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Planted {
  const char* what;
  // Plants in `folder` things that point at `outside` (a file of another place holding "keep").
  void (*plant)(const fs::path& folder, const fs::path& outside);
};

}  // namespace

TEST(RememberedNumbersSave, PlantedFilesAndLinksAreNeverWrittenThrough) {
  const Planted cases[] = {
      {"e_isdn.tmp linked to a file elsewhere",
       [](const fs::path& folder, const fs::path& outside) {
         fs::create_symlink(outside, folder / "e_isdn.tmp");
       }},
      {"e_isdn.tmp linked to a name elsewhere that does not exist yet",
       [](const fs::path& folder, const fs::path& outside) {
         fs::create_symlink(outside.string() + ".new", folder / "e_isdn.tmp");
       }},
      {"e_isdn.tmp left by an earlier save",
       [](const fs::path& folder, const fs::path&) {
         std::ofstream(folder / "e_isdn.tmp") << "half";
       }},
      {"e_isdn itself linked to a file elsewhere",
       [](const fs::path& folder, const fs::path& outside) {
         fs::create_symlink(outside, folder / "e_isdn");
       }},
  };
  for (const Planted& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder, elsewhere;
    const fs::path outside = elsewhere.path() / "precious";
    std::ofstream(outside) << "keep";
    c.plant(folder.path(), outside);

    const std::vector<std::string> numbers = {"13800138000", "13912345678"};
    ASSERT_TRUE(SaveRememberedNumbers(folder.path() / "e_isdn", numbers));
    EXPECT_EQ(LoadRememberedNumbers(folder.path() / "e_isdn"), numbers);
    EXPECT_FALSE(fs::is_symlink(folder.path() / "e_isdn"));
    EXPECT_EQ(Read(outside), "keep");
    EXPECT_FALSE(fs::exists(outside.string() + ".new"));
    // Nothing of the save is left behind beside the list (what was planted may stay).
    for (const auto& entry : fs::directory_iterator(folder.path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "e_isdn" || name == "e_isdn.tmp") << name;
    }
    // The next save works just as well.
    ASSERT_TRUE(SaveRememberedNumbers(folder.path() / "e_isdn", {"13700000000"}));
    EXPECT_EQ(LoadRememberedNumbers(folder.path() / "e_isdn"),
              std::vector<std::string>{"13700000000"});
    EXPECT_EQ(Read(outside), "keep");
  }
}

TEST(RememberedNumbersSave, KeepsThePermissionsOfTheList) {
  TempFolder folder;
  const fs::path file = folder.path() / "e_isdn";
  ASSERT_TRUE(SaveRememberedNumbers(file, {"13800138000"}));
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(SaveRememberedNumbers(file, {"13800138000", "13912345678"}));
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST(RememberedNumbersSave, AFolderThatCannotBeWrittenLeavesTheListAsItWas) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  TempFolder folder;
  const fs::path file = folder.path() / "e_isdn";
  ASSERT_TRUE(SaveRememberedNumbers(file, {"13800138000"}));
  ::chmod(folder.path().c_str(), 0500);
  EXPECT_FALSE(SaveRememberedNumbers(file, {"13912345678"}));
  ::chmod(folder.path().c_str(), 0700);
  EXPECT_EQ(LoadRememberedNumbers(file), std::vector<std::string>{"13800138000"});
}
