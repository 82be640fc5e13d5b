/*
 * Tests how TINIObject keeps the client's settings in the file cdata.cfg of the folder it is
 * given, and how IniFile reads, edits and writes profile text. TINIObject reads the file into a
 * TConfigRecord, or takes the defaults when the file is missing or unreadable. The test edits that
 * record through record(), then calls Write, which returns false instead of throwing when it
 * fails. The tests check that writing keeps comments, unowned keys, name spelling, line endings
 * and a byte-order mark, and leaves no temporary file behind. The IniFile tests cover lookup,
 * quoting, case folding over double-byte text, and values that must not break into new lines.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "app/config.h"
#include "app/ini_file.h"
#include "platform/codec.h"
#include "temp_folder.h"

namespace fs = std::filesystem;
using vedra::IniFile;
using vedra::TConfigRecord;
using vedra::TINIObject;

namespace {

// Reads in binary mode so that \r\n and a byte-order mark are compared exactly as stored, with no
// newline translation.
std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream is closed at the end of the statement, so the whole file is on disk before
// the next TINIObject reads it.
void WriteBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// The file a first run writes into an empty folder.
std::string FreshFile(const std::string& appdir) {
  // The exact bytes Write produces from defaults: sections and keys in writing order, CRLF
  // endings, and appdir set to the given folder. HelpURL and AdvURL are never written.
  return "[appbase]\r\nupgradeURL=\r\nappname=Vedra\r\nappver=1.00\r\nappdir=" + appdir +
         "\r\nautolaunch=0\r\nuseskin=1\r\nPingURL=http://www.baidu.com/\r\n"
         "[gwinfo]\r\nhost=192.0.2.10\r\nwnet_mode=1\r\nport=49000\r\nautoconn=0\r\n"
         "[MediaSvr]\r\nhost=127.0.0.1\r\nwebPort=8001\r\nftpPort=2112\r\n"
         "[VedraSvr]\r\nSvrPort=\r\nSvrURL=\r\nFtpPort=\r\n";
}

class ConfigFile : public ::testing::Test {
 protected:
  fs::path File() const { return dir_ / "cdata.cfg"; }
  std::string Appdir() const { return temp_.folder(); }
  // Counts the folder's direct entries; anything beyond cdata.cfg would be a leftover temporary
  // file.
  std::size_t EntriesInFolder() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {}));
  }

  TempFolder temp_;
  // Declared after temp_ because members initialise in declaration order; placed first, it would
  // read a temp_ not yet constructed.
  const fs::path dir_ = temp_.path();
};

TEST_F(ConfigFile, FirstRunUsesDefaultsAndCreatesTheFileInWritingOrder) {
  TINIObject cfg(dir_);
  EXPECT_EQ(cfg.FilePath(), File());
  cfg.Read();
  const TConfigRecord& r = cfg.record();
  EXPECT_EQ(r, TConfigRecord::Defaults(dir_.string()));
  EXPECT_EQ(r.appdir, Appdir());
  EXPECT_EQ(r.HelpURL, "http://sms.vedra.example:8008/help.php");
  EXPECT_EQ(r.AdvURL, "http://sms.vedra.example/fa/fa.swf");
  EXPECT_EQ(r.SvrURL, "");
  EXPECT_EQ(r.SvrPort, "");
  EXPECT_TRUE(r.useskin && r.wnet_mode && !r.autolaunch && !r.autoconn);

  ASSERT_TRUE(cfg.Write());
  EXPECT_EQ(ReadBytes(File()), FreshFile(Appdir()));  // no HelpURL, AdvURL or Def... keys
  EXPECT_EQ(EntriesInFolder(), 1u);                   // no temporary file left behind

  TINIObject next(dir_);
  next.Read();
  EXPECT_EQ(next.record(), r);  // HelpURL and AdvURL again from their defaults
  ASSERT_TRUE(next.Write());
  EXPECT_EQ(ReadBytes(File()), FreshFile(Appdir()));
}

TEST_F(ConfigFile, BooleansReadAsWholeNumbersAndAreWrittenAsOneOrZero) {
  struct Case {
    std::optional<std::string> value;  // nullopt: key missing
    bool wnetMode;                     // default true
    bool autoconn;                     // default false
  };
  // The text is read as a whole number with an optional sign and surrounding spaces: nonzero is
  // true, zero is false. Text that does not parse, or a missing key, leaves the default, so "abc"
  // gives wnet_mode true and autoconn false. "99999999999999999999" still counts as nonzero, and
  // "0x1" and "1.0" do not parse.
  const Case cases[] = {
      {"1", true, true},           {"0", false, false},  {"-1", true, true},
      {"00", false, false},        {"-0", false, false}, {"+3", true, true},
      {"2", true, true},           {" 1 ", true, true},  {"99999999999999999999", true, true},
      {"abc", true, false},        {"1a", true, false},  {"", true, false},
      {"0x1", true, false},        {"-", true, false},   {"1.0", true, false},
      {std::nullopt, true, false},
  };
  for (const Case& c : cases) {
    const std::string label = c.value ? "\"" + *c.value + "\"" : "missing";
    // Both keys get the same text; because their defaults differ, a parse failure shows up apart
    // from a real zero.
    WriteBytes(File(),
               c.value ? "[gwinfo]\r\nwnet_mode=" + *c.value + "\r\nautoconn=" + *c.value + "\r\n"
                       : "[gwinfo]\r\n");
    TINIObject cfg(dir_);
    cfg.Read();
    EXPECT_EQ(cfg.record().wnet_mode, c.wnetMode) << label;
    EXPECT_EQ(cfg.record().autoconn, c.autoconn) << label;
    ASSERT_TRUE(cfg.Write()) << label;
    auto doc = IniFile::Load(File());
    ASSERT_TRUE(doc) << label;
    // Write normalises what it read, so "+3" goes back as "1" and "-0" as "0".
    EXPECT_EQ(doc->Get("gwinfo", "wnet_mode"), c.wnetMode ? "1" : "0") << label;
    EXPECT_EQ(doc->Get("gwinfo", "autoconn"), c.autoconn ? "1" : "0") << label;
  }
}

TEST_F(ConfigFile, NamesMatchWithoutLetterCaseAndKeepTheirSpelling) {
  WriteBytes(File(), "[APPBASE]\r\nAPPNAME=x\r\n[GwInfo]\r\nWNET_MODE=0\r\nHOST=10.1.1.1\r\n");
  TINIObject cfg(dir_);
  cfg.Read();
  EXPECT_EQ(cfg.record().appname, "x");
  EXPECT_FALSE(cfg.record().wnet_mode);
  EXPECT_EQ(cfg.record().gwHost, "10.1.1.1");

  cfg.record().appname = "y";
  ASSERT_TRUE(cfg.Write());
  const std::string text = ReadBytes(File());
  // Names match regardless of letter case, so Write updates the existing [APPBASE] and APPNAME
  // lines instead of adding lowercase copies.
  EXPECT_EQ(text.find("[appbase]"), std::string::npos) << text;  // no second section
  EXPECT_EQ(text.find("[gwinfo]"), std::string::npos) << text;
  EXPECT_EQ(text.find("appname="), std::string::npos) << text;
  // Keys missing from an existing section go in after its last key, in writing order.
  EXPECT_EQ(text.rfind("[APPBASE]\r\nAPPNAME=y\r\nupgradeURL=\r\n", 0), 0u) << text;
  TINIObject again(dir_);
  again.Read();
  EXPECT_EQ(again.record().appname, "y");
}

TEST_F(ConfigFile, ChineseTextSurvivesByteForByte) {
  const std::string name = vedra::Text("短信助手");
  const std::string dir = vedra::Text("D:\\程序\\短信\\");
  std::string file = FreshFile(dir);
  // 13 is the length of "appname=Vedra", so the key and its whole value are replaced.
  file.replace(file.find("appname=Vedra"), 13, "appname=" + name);
  WriteBytes(File(), file);

  TINIObject cfg(dir_);
  cfg.Read();
  EXPECT_EQ(cfg.record().appname, name);
  EXPECT_EQ(cfg.record().appdir, dir);
  ASSERT_TRUE(cfg.Write());
  // When nothing changed, Write reproduces the file byte for byte.
  EXPECT_EQ(ReadBytes(File()), file);

  cfg.record().upgradeURL = vedra::ToGbk("http://下载.vedra.example/升级.exe");
  ASSERT_TRUE(cfg.Write());
  TINIObject again(dir_);
  again.Read();
  EXPECT_EQ(again.record(), cfg.record());
}

TEST_F(ConfigFile, WriteKeepsEverythingItDoesNotOwnInPlace) {
  WriteBytes(File(),
             "; settings of the client\r\n"
             "[appbase]\r\n"
             "appver=0.99\r\n"
             "; keep this comment\r\n"
             "custom=keep me\r\n"
             "HelpURL=http://help.example/h.php\r\n"
             "appname = 'Old'\r\n"
             "\r\n"
             "[Other]\r\n"
             "x=1\r\n"
             "[VedraSvr]\r\n"
             "SvrURL=10.0.0.1\r\n"
             "SvrPort=8000\r\n"
             "DefSvrURL=10.0.0.9\r\n"
             "svrurl=second\r\n");
  // The file mixes comments, an unknown key, a quoted and spaced value, a foreign section, a
  // duplicate key in other case, and a read-only HelpURL.
  TINIObject cfg(dir_);
  cfg.Read();
  const TConfigRecord& r = cfg.record();
  EXPECT_EQ(r.appver, "0.99");
  EXPECT_EQ(r.appname, "Old");
  EXPECT_EQ(r.HelpURL, "http://help.example/h.php");
  EXPECT_EQ(r.AdvURL, vedra::cfgdefault::kAdvURL);
  EXPECT_EQ(r.SvrURL, "10.0.0.1");  // the first of two
  EXPECT_EQ(r.DefSvrURL, "10.0.0.9");

  cfg.record().appver = "2.00";
  cfg.record().SvrURL = "10.0.0.2";
  cfg.record().HelpURL = "http://never.written/";
  ASSERT_TRUE(cfg.Write());
  // Lines Write does not own stay where they were. Missing keys go after the last key of their
  // section, before the blank line. The missing [gwinfo] and [MediaSvr] sections are appended at
  // the end.
  EXPECT_EQ(ReadBytes(File()),
            "; settings of the client\r\n"
            "[appbase]\r\n"
            "appver=2.00\r\n"
            "; keep this comment\r\n"
            "custom=keep me\r\n"
            "HelpURL=http://help.example/h.php\r\n"
            "appname = 'Old'\r\n"  // reads as the value written: the line is left alone
            "upgradeURL=\r\n"
            "appdir=" +
                Appdir() +
                "\r\n"
                "autolaunch=0\r\n"
                "useskin=1\r\n"
                "PingURL=http://www.baidu.com/\r\n"
                "\r\n"
                "[Other]\r\n"
                "x=1\r\n"
                "[VedraSvr]\r\n"
                "SvrURL=10.0.0.2\r\n"
                "SvrPort=8000\r\n"
                "DefSvrURL=10.0.0.9\r\n"
                "svrurl=second\r\n"
                "FtpPort=\r\n"
                "[gwinfo]\r\nhost=192.0.2.10\r\nwnet_mode=1\r\nport=49000\r\nautoconn=0\r\n"
                "[MediaSvr]\r\nhost=127.0.0.1\r\nwebPort=8001\r\nftpPort=2112\r\n");
  TINIObject again(dir_);
  again.Read();
  EXPECT_EQ(again.record().HelpURL, "http://help.example/h.php");
}

// New lines follow the file's own ending style, an unterminated last line is ended first, and a
// leading byte-order mark is kept. An empty file gets CRLF.
TEST_F(ConfigFile, ExistingFileKeepsItsLineEndingsAndMark) {
  struct Case {
    const char* name;
    std::string input;
    std::string expectedStart;
    bool crlf;
  };
  const Case cases[] = {
      {"LF, last line unterminated", "[appbase]\nappname=x", "[appbase]\nappname=x\nupgradeURL=\n",
       false},
      {"byte-order mark", "\xEF\xBB\xBF[appbase]\r\nappname=x\r\n",
       "\xEF\xBB\xBF[appbase]\r\nappname=x\r\nupgradeURL=\r\n", true},
      {"empty file", "", "[appbase]\r\nupgradeURL=\r\n", true},
  };
  for (const Case& c : cases) {
    WriteBytes(File(), c.input);
    TINIObject cfg(dir_);
    cfg.Read();
    if (!c.input.empty()) {
      EXPECT_EQ(cfg.record().appname, "x") << c.name;
    }
    ASSERT_TRUE(cfg.Write()) << c.name;
    const std::string text = ReadBytes(File());
    EXPECT_EQ(text.rfind(c.expectedStart, 0), 0u) << c.name << ":\n" << text;
    EXPECT_EQ(text.find('\r') != std::string::npos, c.crlf) << c.name;
    // Every written file ends with a line break.
    EXPECT_EQ(text.back(), '\n') << c.name;
  }
}

// In each case Read falls back to the defaults for that folder, and Write must return false
// without throwing.
TEST_F(ConfigFile, FailedWriteReturnsFalseAndLeavesNoDebris) {
  const std::string big(IniFile::kMaxFileBytes + 1, 'x');
  struct Case {
    const char* name;
    fs::path folder;
    std::function<bool()> prepare;  // false: the case cannot be set up here
  };
  const Case cases[] = {
      {"folder missing", dir_ / "missing", [] { return true; }},
      {"folder is a file", dir_ / "plain",
       [&] {
         WriteBytes(dir_ / "plain", "x");
         return true;
       }},
      {"cdata.cfg is a folder", dir_ / "d",
       [&] { return fs::create_directories(dir_ / "d" / "cdata.cfg"); }},
      {"file too large to read", dir_ / "big",
       [&] {
         fs::create_directory(dir_ / "big");
         WriteBytes(dir_ / "big" / "cdata.cfg", big);
         return true;
       }},
      {"read-only folder", dir_ / "ro",
       [&] {
         fs::create_directory(dir_ / "ro");
         fs::permissions(dir_ / "ro", fs::perms::owner_read | fs::perms::owner_exec);
         std::ofstream probe(dir_ / "ro" / "probe");
         return !probe;  // a privileged user writes anyway
       }},
  };
  for (const Case& c : cases) {
    // A case that cannot be set up, such as a read-only folder that a privileged user can still
    // write to, is skipped.
    if (!c.prepare()) continue;
    TINIObject cfg(c.folder);
    cfg.Read();
    EXPECT_EQ(cfg.record(), TConfigRecord::Defaults(c.folder.string())) << c.name;
    bool ok = true;
    EXPECT_NO_THROW(ok = cfg.Write()) << c.name;
    EXPECT_FALSE(ok) << c.name;
  }
  // Replacing a folder fails only at the rename, after the temporary file was written.
  EXPECT_FALSE(IniFile::Parse("[s]\r\n").Save(dir_ / "d" / "cdata.cfg"));
  // Only the cdata.cfg folder is left; the temporary file written before the failed rename was
  // removed.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "d"), {}), 1) << "temporary file left";
  EXPECT_EQ(ReadBytes(dir_ / "big" / "cdata.cfg"), big) << "unread file replaced";
  fs::permissions(dir_ / "ro", fs::perms::owner_all);
}

// Write replaces the link itself with a regular file, so the file it pointed to keeps its bytes.
TEST_F(ConfigFile, LinkedFileIsReplacedNotWrittenThrough) {
  fs::create_directories(dir_ / "elsewhere");
  fs::create_directories(dir_ / "program");
  const std::string original = "[appbase]\r\nappname=Elsewhere\r\n";
  WriteBytes(dir_ / "elsewhere" / "shared.cfg", original);
  fs::create_symlink(dir_ / "elsewhere" / "shared.cfg", dir_ / "program" / "cdata.cfg");

  TINIObject cfg(dir_ / "program");
  cfg.Read();
  EXPECT_EQ(cfg.record().appname, "Elsewhere");
  cfg.record().appname = "Mine";
  ASSERT_TRUE(cfg.Write());
  EXPECT_EQ(ReadBytes(dir_ / "elsewhere" / "shared.cfg"), original);
  EXPECT_FALSE(fs::is_symlink(dir_ / "program" / "cdata.cfg"));
  EXPECT_EQ(IniFile::Load(dir_ / "program" / "cdata.cfg")->Get("appbase", "appname"), "Mine");
}

TEST(IniFile, GetFollowsProfileRules) {
  struct Case {
    std::string text, section, key;
    std::optional<std::string> expected;
  };
  // Rules shown by the cases: spaces are trimmed unless a value is in matching quotes, and
  // mismatched quotes stay. The first '=' splits key from value, and ';' starts a comment only at
  // the start of a line. The first of duplicate keys wins. Section names are trimmed and
  // case-folded, and text after ']' is ignored. A repeated section continues the first. Keys
  // before any section, lines without '=', and unclosed brackets are not found.
  const Case cases[] = {
      {"[s]\nk = v \t\n", "s", "k", "v"},
      {"[s]\nk=\"  v \"\n", "s", "k", "  v "},
      {"[s]\nk='v'\n", "s", "k", "v"},
      {"[s]\nk=\"v'\n", "s", "k", "\"v'"},
      {"[s]\nk=a=b\n", "s", "k", "a=b"},
      {"[s]\nk=v ; not a comment\n", "s", "k", "v ; not a comment"},
      {"[s]\nk=\n", "s", "k", ""},
      {"[s]\nk=1\nk=2\n", "s", "k", "1"},
      {"[s]\n;k=1\nk=2\n", "s", "k", "2"},
      {"  [ S ] trailing\n  K =1\n", "s", "k", "1"},
      {"[s]\nk=1\n[t]\n[s]\nj=2\n", "s", "j", "2"},
      {"\xEF\xBB\xBF[s]\r\nk=1\r\n", "s", "k", "1"},
      {"k=1\n[s]\n", "s", "k", std::nullopt},
      {"[s]\n[t]\nk=1\n", "s", "k", std::nullopt},
      {"[s]\nk\n", "s", "k", std::nullopt},
      {"[s\nk=1\n", "s", "k", std::nullopt},
      // Second bytes of double-byte characters are not letters to fold or brackets to end at.
      {"[\xB0\x41]\nk=1\n", "\xB0\x61", "k", std::nullopt},
      {"[\xB0\x41]\nk=1\n", "\xB0\x41", "k", "1"},
      {"[\x81\x5D]\nk=1\n", "\x81\x5D", "k", "1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IniFile::Parse(c.text).Get(c.section, c.key), c.expected) << c.text;
    // Parsing alone keeps the text exactly, so Serialize gives back the input.
    EXPECT_EQ(IniFile::Parse(c.text).Serialize(), c.text);  // reading changes nothing
  }
}

TEST(IniFile, SetThenGetGivesTheValueBack) {
  struct Case {
    std::string value, expected;
  };
  const Case cases[] = {
      {"", ""},
      {"plain", "plain"},
      {" lead", " lead"},
      {"trail\t", "trail\t"},
      {"\"q\"", "\"q\""},
      {"'q'", "'q'"},
      {"\"half", "\"half"},
      {"\xB6\xCC\xD0\xC5\x81\x5D", "\xB6\xCC\xD0\xC5\x81\x5D"},
      // A line break would let the value write lines of its own.
      {"a\r\n[t]\r\nk=evil", "a"},
      {"a\nb", "a"},
      {"\r", ""},
  };
  for (const Case& c : cases) {
    // Three starting points: a key to replace, a section without the key, and an empty document in
    // which the section must be created.
    for (const char* start : {"[s]\r\nk=old\r\n", "[s]\r\n", ""}) {
      IniFile doc = IniFile::Parse(start);
      doc.Set("s", "k", c.value);
      IniFile reread = IniFile::Parse(doc.Serialize());
      // Whatever quoting Set uses, reading the text again must give the value back, including
      // leading and trailing spaces and quotes. A value is cut at its first CR or LF:
      // "a\r\n[t]\r\nk=evil" reads back as "a".
      EXPECT_EQ(reread.Get("s", "k"), c.expected) << c.value << " into " << start;
      EXPECT_EQ(reread.Get("t", "k"), std::nullopt) << c.value;
      const std::string text = doc.Serialize();
      // Exactly two line breaks means one section header and one key line, so the old k line was
      // replaced, not duplicated, and no line from the value got in.
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << c.value << " into " << start;
    }
  }
}

}  // namespace
