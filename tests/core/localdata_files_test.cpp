// The table files: creation with the placeholder, what survives between runs, owner-only access,
// and files that are missing, removed or damaged.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "localdata/local_store_service.h"
#include "localdata/store_fixture.h"

namespace fs = std::filesystem;
using namespace vedra;

namespace {

// The placeholder record of n columns, each "-", joined by '#': Dashes(3) is "-#-#-".
std::string Dashes(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += i ? "#-" : "-";
  return s;
}

// Permission bits of a file, or 0 when stat fails, so a missing file can never pass a 0600 check.
unsigned Mode(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// Whole file as bytes, to compare a file before and after a refused open.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// File names under datas, in the form the fixture's File expects.
const char* const kFiles[] = {"Users", "Groups", "Contacts"};

}  // namespace

// A query with empty arguments lists the placeholder record alone, with count 1. A query naming an
// owner gets count 0, since the placeholder belongs to no owner.
TEST_F(LocalStoreTest, FirstStartCreatesEachFileWithThePlaceholderOnly) {
  for (const char* f : kFiles) EXPECT_TRUE(fs::exists(File(f))) << f;
  EXPECT_EQ(Op(localop::kQueryUser, "|||"), "00000000|1|" + Dashes(24) + "|");
  EXPECT_EQ(Op(localop::kQueryGroup, "||"), "00000000|1|" + Dashes(5) + "|");
  EXPECT_EQ(Op(localop::kQueryContact, "|||"), "00000000|1|" + Dashes(14) + "|");
  EXPECT_EQ(Op(localop::kQueryUser, "13800000000|||"), "00000000|0|");
  EXPECT_EQ(Op(localop::kQueryGroup, "13800000000||"), "00000000|0|");
  EXPECT_EQ(Op(localop::kQueryContact, "13800000000|||"), "00000000|0|");
}

TEST_F(LocalStoreTest, FilesAndTheirLogsAreReadableByTheOwnerOnly) {
  AddContact("1", "g", "13800000000", "13900000000");  // a write brings the log files
  for (const char* f : kFiles) EXPECT_EQ(Mode(File(f)), 0600u) << f;
  // The contacts file's -wal and -shm logs must have the same owner-only mode as the tables.
  EXPECT_EQ(Mode(File("Contacts-wal")), 0600u);
  EXPECT_EQ(Mode(File("Contacts-shm")), 0600u);

  // A file that someone opened up is closed again on the next start.
  store.reset();
  fs::permissions(File("Users"), fs::perms::group_read | fs::perms::others_read,
                  fs::perm_options::add);
  Reopen();
  EXPECT_EQ(Mode(File("Users")), 0600u);
}

// Each round starts from three new files holding one user, one group and one contact, then removes
// one file between runs. The other two files keep their records, and the removed one comes back
// with the placeholder only.
TEST_F(LocalStoreTest, DeletingOneFileBetweenRunsRecreatesOnlyThatOne) {
  for (const char* removed : kFiles) {
    SCOPED_TRACE(removed);
    for (const char* f : kFiles) fs::remove(File(f));
    Reopen();
    ASSERT_EQ(Op(localop::kInsertUser, "138|u|||||||||||||pw|1||||||||"), "00000000");
    AddGroup("g1", "138", "family");
    AddContact("7", "g1", "138", "139");
    store.reset();
    fs::remove(File(removed));
    Reopen();
    const std::string name = removed;
    EXPECT_EQ(Column(localop::kQueryUser, "|||", 0),
              name == "Users" ? Strings{"-"} : (Strings{"-", "138"}));
    EXPECT_EQ(Column(localop::kQueryGroup, "||", 0),
              name == "Groups" ? Strings{"-"} : (Strings{"-", "g1"}));
    EXPECT_EQ(Column(localop::kQueryContact, "|||", 0),
              name == "Contacts" ? Strings{"-"} : (Strings{"-", "7"}));
  }
}

// Groups are listed in insertion order, not sorted by id, and this still holds after a reopen and
// a further insert.
TEST_F(LocalStoreTest, RecordsKeepTheirOrderAcrossRuns) {
  for (const char* id : {"g3", "g1", "g2"}) AddGroup(id, "138", "x");
  Reopen();
  AddGroup("g0", "138", "x");
  EXPECT_EQ(Column(localop::kQueryGroup, "138||", 0), (Strings{"g3", "g1", "g2", "g0"}));
}

// Once Groups is removed under a running store, every operation answers 操作异常, whichever table it
// targets and even with malformed arguments. The reopen shows that Contacts still holds record 7.
TEST_F(LocalStoreTest, AFileRemovedWhileRunningFailsEveryOperationAndChangesNothing) {
  AddGroup("g1", "138", "family");
  AddContact("7", "g1", "138", "139");
  const std::string before = Snapshot();
  fs::remove(File("Groups"));
  const std::pair<std::uint32_t, const char*> calls[] = {
      {localop::kInsertUser, "138|||||||||||||||||||||||"},
      {localop::kQueryUser, "138|||"},
      {localop::kUpdateUser, "138|x||||||||||||||||||||||"},
      {localop::kDeleteUser, "138"},
      {localop::kInsertGroup, "g2|138|x||"},
      {localop::kQueryGroup, "138||"},
      {localop::kUpdateGroup, "g1||y||"},
      {localop::kDeleteGroup, "138|"},
      {localop::kInsertContact, "8|g1|138|139||||||||||"},
      {localop::kQueryContact, "138|||"},
      {localop::kUpdateContact, "7|g2||||||||||||"},
      {localop::kDeleteContact, "138|||"},
      {localop::kQueryContact, "wrong|count"},  // the file check comes first
  };
  for (auto [code, args] : calls) EXPECT_EQ(Op(code, args), "操作异常") << std::hex << code;
  store.reset();
  Reopen();  // the next start brings the file back, empty
  EXPECT_EQ(Column(localop::kQueryGroup, "||", 0), Strings{"-"});
  EXPECT_EQ(Column(localop::kQueryContact, "|||", 0), (Strings{"-", "7"}));
}

// A write leaves a non-empty -wal log. Putting that log back beside a missing Contacts file must
// not restore its record, so the recreated file lists only the placeholder.
TEST_F(LocalStoreTest, AStaleLogOfARemovedFileDoesNotComeBack) {
  AddContact("7", "g1", "138", "139");
  const std::string log = ReadAll(File("Contacts-wal"));
  ASSERT_FALSE(log.empty());
  store.reset();
  fs::remove(File("Contacts"));
  std::ofstream(File("Contacts-wal"), std::ios::binary) << log;  // as a killed run leaves it
  Reopen();
  EXPECT_EQ(Column(localop::kQueryContact, "|||", 0), Strings{"-"});
}

// The store refuses to open when Groups holds plain bytes, another table, or a Groups_DS table
// with other columns. It throws LocalStoreError and leaves every byte of the file as it was.
TEST(LocalStoreFiles, AFileThatIsNotATableIsNeitherOpenedNorReplaced) {
  const struct {
    const char* what;
    std::string sql;  // builds the file with SQLite, or empty for plain bytes
  } cases[] = {
      {"garbage", ""},
      {"other table", "CREATE TABLE notes (text)"},
      {"other columns", "CREATE TABLE Groups_DS (seq INTEGER PRIMARY KEY, group_id, name)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder home;
    const fs::path datas = home.path() / "datas", groups = datas / "Groups";
    fs::create_directories(datas);
    if (c.sql.empty()) {
      std::ofstream(groups, std::ios::binary) << "this is not a database, it is a letter";
    } else {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(groups.c_str(), &db), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(db, c.sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
      sqlite3_close(db);
    }
    const std::string bytes = ReadAll(groups);
    EXPECT_THROW(TFrameLocalDataSmsGw store(home.folder()), LocalStoreError);
    EXPECT_EQ(ReadAll(groups), bytes);
  }
}

// The store does not create datas itself: opening throws, and the folder stays absent.
TEST(LocalStoreFiles, WithoutTheDatasFolderTheStoreDoesNotOpen) {
  TempFolder home;
  EXPECT_THROW(TFrameLocalDataSmsGw store(home.folder()), LocalStoreError);
  EXPECT_FALSE(fs::exists(home.path() / "datas"));
}

// The factory registers the store in the TNamedObjectList under FrameLocalDataSmsGw only when the
// store opens, so a failed start leaves the list empty.
TEST(LocalStoreFiles, StartUpRegistersTheStoreUnderItsName) {
  TempFolder home;
  TNamedObjectList objects;
  // Without "datas" the store cannot open, and nothing is registered.
  EXPECT_THROW(LocalDataStoreFactory(home.folder())(objects, names::kFrameLocalDataSmsGw),
               LocalStoreError);
  EXPECT_EQ(objects.size(), 0u);
  fs::create_directories(home.path() / "datas");
  LocalDataStoreFactory(home.folder())(objects, names::kFrameLocalDataSmsGw);
  TFrameLocalDataSmsGw* store = objects.Get<TFrameLocalDataSmsGw>("FrameLocalDataSmsGw");
  ASSERT_NE(store, nullptr);
  std::string reply;
  // An owner with no groups gets the success code and count 0.
  store->QueryGroup("138", "", "", reply);
  EXPECT_EQ(reply, "00000000|0|");
}
