// vedra-cli as scripts run it: each command's output, error message and exit code, against the
// simulator running in this process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "gateway_simulator.h"
#include "platform/codec.h"

// posix_spawn takes the environment explicitly; passing environ lets each vedra-cli child inherit
// this process's variables.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// exitCode stays -1 when the child could not be started; out and err hold its whole standard
// output and error.
struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Reads the file as raw bytes; a file that cannot be opened gives an empty string.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test gets a fresh home folder under the temp directory and its own simulator, seeded
// "demo", whose FTP folder lives inside that home.
class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    // A random suffix keeps runs that happen at the same time from sharing one home.
    home_ = fs::temp_directory_path() / ("vedra-cli-test-" + std::to_string(rd()));
    fs::create_directories(home_);
    vedra::gwsim::Options options;
    options.seed = "demo";
    options.ftpFolder = (home_ / "server").string();
    fs::create_directories(options.ftpFolder);
    sim_ = std::make_unique<vedra::gwsim::Simulator>(options);
    // An assertion in SetUp skips the test body when the simulator cannot start, and reports its
    // LastError.
    ASSERT_TRUE(sim_->Start()) << sim_->LastError();
  }
  void TearDown() override {
    // The simulator goes first, then the folder; the error_code overload keeps a leftover that
    // cannot be removed from throwing out of TearDown.
    sim_.reset();
    std::error_code ec;
    fs::remove_all(home_, ec);
  }

  // Runs vedra-cli with `args` after "--home HOME"; its output goes through files, so a child
  // that writes much cannot block on a full pipe.
  Outcome Start(const std::vector<std::string>& args) {
    // --home always comes before the test's own arguments, so every run works inside this test's
    // folder.
    std::vector<std::string> all = {VEDRA_CLI_PATH, "--home", home_.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // data() gives the non-const pointers exec wants; they point into `all`, which outlives the
    // spawn, and the list must end with nullptr.
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Every run truncates the same two files, so what is read back is only this run's output.
    const std::string outPath = (home_ / "stdout").string(), errPath = (home_ / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    Outcome run;
    pid_t pid = -1;
    // posix_spawn, not posix_spawnp: argv[0] is used as a path, not looked up in PATH. A nonzero
    // rc leaves exitCode at -1.
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      ADD_FAILURE() << "cannot start " << argv[0];
      return run;
    }
    int status = 0;
    // Retries when a signal interrupts the wait, so the status read is the child's real end.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal gets 128 plus the signal, as shells report it: a crash on signal
    // 11 gives 139, which no case expects.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = ReadFile(outPath);
    run.err = ReadFile(errPath);
    return run;
  }

  std::string Gateway() const { return "127.0.0.1:" + std::to_string(sim_->GatewayPort()); }
  std::string FtpPort() const { return std::to_string(sim_->FtpPort()); }
  std::string Local(const char* name) const { return (home_ / name).string(); }
  // The server side of a transfer, so a test can seed and inspect the simulator's files directly.
  std::string Remote(const char* name) const {
    return (fs::path(sim_->FtpFolder()) / name).string();
  }

  fs::path home_;
  std::unique_ptr<vedra::gwsim::Simulator> sim_;
};

struct Case {
  const char* name;
  std::vector<std::string> args;
  int exitCode;
  std::string out;  // the whole of standard output
  std::string err;  // a part of standard error ("" when it must stay empty)
};

// Exit code and standard output must match exactly; standard error is either checked empty or
// searched for the expected part. Failures show the child's stderr to explain why.
void Check(const Case& c, const Outcome& run) {
  EXPECT_EQ(run.exitCode, c.exitCode) << c.name << "\nstderr: " << run.err;
  EXPECT_EQ(run.out, c.out) << c.name;
  if (c.err.empty())
    EXPECT_EQ(run.err, "") << c.name;
  else
    EXPECT_NE(run.err.find(c.err), std::string::npos) << c.name << "\nstderr: " << run.err;
}

// Mistakes on the command line exit 2, print nothing on standard output and name the mistake on
// standard error.
TEST_F(Cli, CommandLineMistakesAreUsageErrors) {
  const Case cases[] = {
      {"no command", {}, 2, "", "usage: vedra-cli"},
      {"unknown command", {"bogus"}, 2, "", "unknown command 'bogus'"},
      {"option without value", {"--server"}, 2, "", "--server needs a value"},
      {"server without port",
       {"--server", "nocolon", "gw", "Heartbeat", "1", "2"},
       2,
       "",
       "--server wants HOST:PORT"},
      {"gw without operation", {"gw"}, 2, "", "AddGroup isdn group_name"},
      {"unknown operation", {"gw", "Nope"}, 2, "", "no gateway operation 'Nope'"},
      {"wrong field count", {"gw", "AddGroup", "1"}, 2, "", "AddGroup takes 2 fields, not 1"},
      {"ftp without verb", {"ftp"}, 2, "", "usage: vedra-cli [--server HOST:PORT] ftp"},
      {"ftp unknown verb", {"ftp", "move", "a", "b"}, 2, "", "usage: vedra-cli [--server"},
  };
  // Each case is a separate process with the same home.
  for (const Case& c : cases) Check(c, Start(c.args));

  const Outcome help = Start({"help"});
  EXPECT_EQ(help.exitCode, 0);
  // Help lists each command on its own line, indented two spaces and followed by a space;
  // searching for that shape keeps "gw" from matching inside another word.
  for (const char* command : {"config", "ftp", "gw", "imcode", "local", "search"})
    EXPECT_NE(help.out.find(std::string("\n  ") + command + " "), std::string::npos) << command;
}

// The server's answer is printed either way; only 00000000 gives exit 0. A refusal such as
// 00001017 exits 1 with an empty stderr, and an unreachable port prints 0002.
TEST_F(Cli, GatewayOperationsExitZeroOnlyOnSuccess) {
  const std::string number = "13800138000";
  const Case cases[] = {
      {"success",
       {"--server", Gateway(), "gw", "Login", number, "123456", "00-11-22-33-44-55"},
       0,
       "00000000|\n",
       ""},
      {"refused by the server",
       {"--server", Gateway(), "gw", "Login", number, "wrong", "00-11-22-33-44-55"},
       1,
       "00001017|\n",
       ""},
      {"no server", {"--server", "127.0.0.1:1", "gw", "Heartbeat", number, "m"}, 1, "0002\n", ""},
  };
  for (const Case& c : cases) Check(c, Start(c.args));
}

// Seeds a local file to upload, a server file to download, and an empty local folder that a
// download cannot write over.
TEST_F(Cli, FileTransfersExitZeroOnlyWhenTheFileArrived) {
  std::ofstream(Local("note.txt"), std::ios::binary) << "hello";
  std::ofstream(Remote("song.mid"), std::ios::binary) << "la la la";
  fs::create_directory(Local("folder"));
  // --server gives the host; the transfer's port is --port.
  const auto ftp = [&](std::vector<std::string> rest) {
    // --server supplies the host, --port the transfer's port; the test's verb and paths follow.
    std::vector<std::string> args = {"--server", Gateway(), "ftp", "--port", FtpPort()};
    args.insert(args.end(), rest.begin(), rest.end());
    return args;
  };
  const Case cases[] = {
      {"upload stored", ftp({"put", Local("note.txt"), "note.txt"}), 0, "00000000\n", ""},
      // The server's refusal is its final answer: printed, and a failure.
      {"upload refused", ftp({"put", Local("note.txt"), ".hidden"}), 1, "00000096\n",
       "the server answered 00000096"},
      {"upload of a missing file", ftp({"put", Local("missing"), "x"}), 1, "",
       "No such file or directory"},
      {"download", ftp({"get", "song.mid", Local("song.mid")}), 0, "00\n", ""},
      {"download of a missing file", ftp({"get", "nothing", Local("nothing")}), 1, "05\n",
       "refused the download"},
      {"download into a folder", ftp({"get", "song.mid", Local("folder")}), 1, "09\n",
       "cannot be read or written"},
      {"no server",
       {"--server", Gateway(), "ftp", "--port", "1", "get", "song.mid", Local("x")},
       1,
       "01\n",
       "no connection"},
  };
  // The effects are checked after all cases, since later cases rely on no earlier file.
  for (const Case& c : cases) Check(c, Start(c.args));
  EXPECT_EQ(ReadFile(Remote("note.txt")), "hello");
  EXPECT_EQ(ReadFile(Local("song.mid")), "la la la");
  // A refused download must leave no local file behind.
  EXPECT_FALSE(fs::exists(Local("nothing")));
  // The failed download into the folder must not have replaced it.
  EXPECT_TRUE(fs::is_directory(Local("folder")));
}

// The local store needs no server: an insert then a query of the same group, a short argument list
// answered on standard output with exit 1, and initials of a name.
TEST_F(Cli, LocalStoreAndInitials) {
  const Case cases[] = {
      {"insert",
       {"local", "InsertGroup", "g1", "13800138000", "朋友", "t", "0"},
       0,
       "00000000\n",
       ""},
      {"query",
       {"local", "QueryGroup", "13800138000", "", ""},
       0,
       "00000000|1|g1#13800138000#朋友#t#0|\n",
       ""},
      {"wrong argument count", {"local", "InsertGroup", "g2"}, 1, "参数错误\n", ""},
      {"initials", {"imcode", "张三", "0", "10"}, 0, " ZS\n", ""},
  };
  for (const Case& c : cases) Check(c, Start(c.args));
}

// The search lists what the search box lists: by number, by initials first, then by full
// pinyin; one line a contact, its fourteen columns joined by "#".
TEST_F(Cli, SearchFindsByInitialsAndFullPinyin) {
  // The four contacts differ in initials and number prefix so each search case below picks a known
  // subset.
  const std::string owner = "13800138000";
  const char* const contacts[][3] = {{"1", "13800000001", "张三"},
                                     {"2", "13800000002", "李四"},
                                     {"3", "13900000003", "张淑芬"},
                                     {"4", "13900000004", "曾小贤"}};
  for (const auto& [sn, isdn, name] : contacts) {
    const Outcome o = Start({"local", "InsertContact", sn, "g1", owner, isdn, name, "", "t", "1",
                             "", "", "", "", "", ""});
    // Each insert must succeed before searching, or every case would fail for the wrong reason.
    ASSERT_EQ(o.out, "00000000\n") << name << o.err;
  }
  // Builds the expected fourteen columns in the order InsertContact took them: sn, g1, owner,
  // number, name, an empty field, t, 1, then six empty fields.
  auto line = [&](const char* sn, const char* isdn, const char* name) {
    return std::string(sn) + "#g1#" + owner + "#" + isdn + "#" + name + "##t#1######\n";
  };
  const Case cases[] = {
      {"full pinyin",
       {"--isdn", owner, "search", "zhangsan"},
       0,
       line("1", "13800000001", "张三"),
       ""},
      {"with a space",
       {"--isdn", owner, "search", "zhang san"},
       0,
       line("1", "13800000001", "张三"),
       ""},
      {"initials, in the order of the names",
       {"--isdn", owner, "search", "zs"},
       0,
       line("1", "13800000001", "张三") + line("3", "13900000003", "张淑芬"),
       ""},
      {"polyphonic 曾",
       {"--isdn", owner, "search", "zengxiaoxian"},
       0,
       line("4", "13900000004", "曾小贤"),
       ""},
      {"digits search the numbers",
       {"--isdn", owner, "search", "1390"},
       0,
       line("4", "13900000004", "曾小贤") + line("3", "13900000003", "张淑芬"),
       ""},
      {"no hit", {"--isdn", owner, "search", "zhangsi"}, 0, "", ""},
  };
  // The number search lists 曾小贤 before 张淑芬 although its sn is higher, and a search without hits
  // prints nothing and still exits 0.
  for (const Case& c : cases) Check(c, Start(c.args));
}

}  // namespace

// Serves files under home/face by relative address or by the vedraface address in any letter case,
// with the query dropped; .htm pages get their tags replaced.
TEST_F(Cli, PageWritesTheServedBytesOrSaysWhyNot) {
  fs::create_directories(home_ / "face" / "img");
  // An explicit length keeps the NUL and the CR LF in all ten bytes, so the output must match byte
  // for byte with no text conversion.
  const std::string gif("GIF89a\0\x01\r\n", 10);
  std::ofstream(home_ / "face" / "img" / "logo.gif", std::ios::binary) << gif;
  // Expected result: the tag x gives nothing, the unknown function f gives a message, and the
  // newline comes out as CR LF.
  std::ofstream(home_ / "face" / "index.htm", std::ios::binary) << "a<%x%>b<%func:f%>\n";
  // A file one level above face, the target the ".." address must not reach.
  std::ofstream(home_ / "cdata.cfg") << "[appbase]\n";

  for (const char* address : {"img/logo.gif?x=1", "HTTP://VEDRAFACE/img/logo.gif"}) {
    const Outcome o = Start({"page", address});
    EXPECT_EQ(o.exitCode, 0) << address << o.err;
    EXPECT_EQ(o.out, gif) << address;
  }
  const Outcome page = Start({"page", "index.htm?a=1"});
  EXPECT_EQ(page.exitCode, 0);
  EXPECT_EQ(page.out, "abfunction:'f' not found\r\n");

  // Address and a part of the stderr it must produce; this Case shadows the file-level one.
  struct Case {
    const char* address;
    const char* says;
  } refused[] = {
      {"http://vedraface/../cdata.cfg", "\"..\""},
      {"http://vedraface//etc/passwd", "absolute"},
      {"img/none.gif", "no such file"},
      {"index.htm?%zz=1", "malformed % escape"},
  };
  // Every refusal exits 1, writes nothing to standard output and says why on standard error.
  for (const Case& c : refused) {
    const Outcome o = Start({"page", c.address});
    EXPECT_EQ(o.exitCode, 1) << c.address;
    EXPECT_EQ(o.out, "") << c.address;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << c.address << ": " << o.err;
  }
  // page without an address is a usage error.
  EXPECT_EQ(Start({"page"}).exitCode, 2);
}

// The demo subscriber's contacts, copied into the local store as a sign-in copies them: the
// search finds 张三 by full pinyin, and by initials beside 张淑芬.
TEST_F(Cli, SearchFindsZhangSanInTheDemoData) {
  const std::string owner = "13800138000";
  // Reads the demo subscriber's contacts straight from the simulator's database, ordered by
  // record_sn; columns are sn, group, number, name.
  const auto rows = sim_->Sql(
      "SELECT record_sn, group_id, member_isdn, member_name FROM contacts WHERE owner_isdn = '" +
      owner + "' ORDER BY record_sn");
  // The demo data must be large enough for the search to pick two names from many.
  ASSERT_GT(rows.size(), 30u);
  std::string zhangsan, zhangshufen;
  for (const auto& r : rows) {
    // The simulator stores names as GBK bytes.
    const std::string name = vedra::FromGbk(r[3]);  // the command line speaks UTF-8
    const Outcome o = Start({"local", "InsertContact", r[0], r[1], owner, r[2], name, "", "t", "1",
                             "", "", "", "", "", ""});
    ASSERT_EQ(o.out, "00000000\n") << o.err;
    const std::string line =
        r[0] + "#" + r[1] + "#" + owner + "#" + r[2] + "#" + name + "##t#1######\n";
    if (name == "张三") zhangsan = line;
    if (name == "张淑芬") zhangshufen = line;
  }
  // Both names must be in the demo data, else the search checks below would prove nothing.
  ASSERT_FALSE(zhangsan.empty());
  ASSERT_FALSE(zhangshufen.empty());
  // Check ignores a Case's args, so they stay empty here; the run is started separately.
  Check({"full pinyin", {}, 0, zhangsan, ""}, Start({"--isdn", owner, "search", "zhangsan"}));
  Check({"initials", {}, 0, zhangsan + zhangshufen, ""}, Start({"--isdn", owner, "search", "zs"}));
}
