// The page handler over a real face folder: which addresses it takes, what it refuses, the bytes
// it serves and how it hands them out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/global_var.h"
#include "app/mydmloader.h"
#include "platform/codec.h"
#include "temp_folder.h"
#include "web/ns_handler.h"
#include "web/page_address.h"
#include "web/shell_page_functions.h"

namespace fs = std::filesystem;
using namespace vedra::web;

namespace {

// Missing parent folders are created first. Binary mode stores CR, LF and NUL bytes exactly as
// given.
void Write(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// RecordingSink keeps every ReportData and ReportResult call. Tests can then check what a
// successful Start reports, and that a failed one reports nothing.
struct RecordingSink : IProtocolSink {
  struct Data {
    unsigned flags;
    std::size_t progress, max;
  };
  std::vector<Data> data;
  std::vector<Hr> results;
  void ReportData(unsigned flags, std::size_t progress, std::size_t max) override {
    data.push_back({flags, progress, max});
  }
  void ReportResult(Hr result) override { results.push_back(result); }
};

// The PageService is rooted at the temp folder, and pages are served from its "face" subfolder.
// Page() fetches an address, checks the expected result, and prints the address and the reason
// when the result differs.
class PagesTest : public ::testing::Test {
 protected:
  fs::path Face() const { return home.path() / "face"; }
  std::string Page(const std::string& address, Hr expect = Hr::Ok) {
    std::string bytes, why;
    EXPECT_EQ(pages.GetPage(address, bytes, &why), expect) << address << ": " << why;
    return bytes;
  }
  TempFolder home;
  // This member is declared after home, so home already exists and has its path when pages is
  // constructed.
  PageService pages{home.path()};
};

// The length is given explicitly because the literal contains a NUL, where a plain char*
// constructor would stop.
const std::string kBinary("GIF89a\0\x01\r\n\x1a\xff\r", 13);

}  // namespace

// The scheme and host match in any case, but the host must be followed by '/'. The path keeps its
// case and turns backslashes into '/'. The query is everything after the first '?'. In these cases
// ".htm" anywhere in the path, in any case, marks a template; "page.htm.bak" counts as one.
TEST(PageAddress, SplitsPathQueryAndKind) {
  struct Case {
    const char* address;
    bool handled;
    const char* path;
    const char* query;
    bool isTemplate;
  } cases[] = {
      {"http://vedraface/img/logo.gif?x=1&y=2", true, "img/logo.gif", "x=1&y=2", false},
      {"HTTP://VEDRAFACE/Help/Index.HTM", true, "Help/Index.HTM", "", true},
      {"Http://VedraFace/a.html?q=1?2", true, "a.html", "q=1?2", true},
      {"http://vedraface/page.htm.bak", true, "page.htm.bak", "", true},
      {"http://vedraface/dir\\sub\\f.txt", true, "dir/sub/f.txt", "", false},
      {"http://vedraface/?only", true, "", "only", false},
      {"http://vedraface", false, "", "", false},
      {"https://vedraface/a.htm", false, "", "", false},
      {"http://example.com/vedraface/a.htm", false, "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    auto page = SplitPageAddress(c.address);
    ASSERT_EQ(page.has_value(), c.handled);
    if (!page) continue;
    EXPECT_EQ(page->path, c.path);
    EXPECT_EQ(page->query, c.query);
    EXPECT_EQ(page->isTemplate, c.isTemplate);
  }
  EXPECT_EQ(CompleteAddress("help/index.htm?a=1"), "http://vedraface/help/index.htm?a=1");
  EXPECT_EQ(CompleteAddress("/help/index.htm"), "http://vedraface/help/index.htm");
  EXPECT_EQ(CompleteAddress("HTTP://VEDRAFACE/x"), "HTTP://VEDRAFACE/x");
}

// Plain files ignore the query completely, so even a malformed escape such as %zz does not stop
// them from being served.
TEST_F(PagesTest, PlainFilesAreServedByteForByteWhateverTheQuery) {
  Write(Face() / "img" / "logo.gif", kBinary);
  Write(Face() / "Data.TXT", "line one\nline two");
  EXPECT_EQ(Page("http://vedraface/img/logo.gif?size=big&a=%zz"), kBinary);
  EXPECT_EQ(Page("HTTP://VedraFace/img\\logo.gif"), kBinary);
  EXPECT_EQ(Page("Data.TXT"), "line one\nline two");
  Page("data.txt", Hr::NotFound);  // the path keeps its case
  Page("img/missing.gif", Hr::NotFound);
  Page("img", Hr::NotFound);  // a folder is no page
}

// Refused forms include ".." in either slash style, absolute paths, drive letters, and links
// leading out of face (folder links, file links, ".txt" and ".htm" alike). The face folder itself
// is refused too, through "inner/.." or an empty path. Every refusal leaves the bytes empty and
// gives a reason.
TEST_F(PagesTest, NothingOutsideFaceIsEverRead) {
  Write(home.path() / "cdata.cfg", "secret");
  Write(Face() / "inner" / "ok.txt", "ok");
  fs::create_directory_symlink(home.path(), Face() / "up");
  fs::create_symlink(home.path() / "cdata.cfg", Face() / "cfg.txt");
  fs::create_symlink(home.path() / "cdata.cfg", Face() / "cfg.htm");
  fs::create_symlink(Face() / "inner" / "ok.txt", Face() / "alias.txt");
  for (const char* address :
       {"../cdata.cfg", "inner/../../cdata.cfg", "inner\\..\\..\\cdata.cfg", "..\\cdata.cfg",
        "/etc/passwd", "//etc/passwd", "C:/cdata.cfg", "c:\\cdata.cfg", "up/cdata.cfg", "cfg.txt",
        "cfg.htm", "../face.htm", "inner/..", ""}) {
    SCOPED_TRACE(address);
    std::string bytes, why;
    EXPECT_EQ(pages.GetPage(NamespacePrefix() + address, bytes, &why), Hr::Refused);
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(why.empty());
  }
  EXPECT_EQ(Page("alias.txt"), "ok");  // a link that stays inside is fine
  EXPECT_EQ(Page("inner/./ok.txt"), "ok");
  Page("%2e%2e/cdata.cfg", Hr::NotFound);  // the path is not decoded: no such file
}

// Missing values render as nothing and missing functions render as a "not found" text. Every line
// end becomes CRLF, and a final CRLF is added. The function receives its name and the engine,
// whose fields come from the query, so "?u=7" gives the line "u=7".
TEST_F(PagesTest, TemplatesFillInValuesFunctionsAndLineEnds) {
  Write(Face() / "t.htm", "A<%name%>B<%gone%>C\nx <%func:missing%> y\r\nlast");
  Write(Face() / "f.HTML", "<%func:who%>|<%func:who2%>|<% func:who%>");
  pages.RegisterFunction("who", [](const std::string& name, const THtmlTemplete& engine) {
    return name + ":" + engine.Fields().Find("u").Lines().at(0);
  });
  EXPECT_EQ(Page("t.htm"), "ABC\r\nx function:'missing' not found y\r\nlast\r\n");
  EXPECT_EQ(Page("F.html", Hr::NotFound), "");
  EXPECT_EQ(Page("f.HTML?u=7"), "who:u=7|function:'who2' not found|function:':who' not found\r\n");
}

// A tag's name is looked up among the "name=value" lines first; if no line matches, the name goes
// to the function hook. The cases show that unmatched or unclosed markers stay as text, and the
// empty name can have a value of its own.
TEST(HtmlTemplete, RendersTags) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"<%a%>", "1"},
      {"x<%a%>y<%b c%>z", "x1y2z"},  // blanks belong to the name
      {"<%missing%>", ""},           // no value, no function: the tag disappears
      {"<%a", "<%a"},                // never closed: copied
      {"a%>b", "a%>b"},              // a close without a start is text
      {"<%x<%a%>", "<%x1"},          // a later start replaces an earlier open one
      {"<%%>", "empty name"},        // the empty name has its line too
      {"<%>%>", ""},                 // the "%" of "<%" does not close
      {"<%func:f%>", "override"},    // a values line wins over the function
      {"<%func:g%>", "[g]"},
      {"%><%a%>%>", "%>1%>"},
      {"", ""},
  };
  // One engine is reused for every case. SetTemplate replaces the template, and Output returns
  // what the last Render produced.
  THtmlTemplete engine;
  engine.Values() = {"a=1", "b c=2", "func:f=override", "=empty name"};
  engine.SetFunctionHook(
      [](const std::string& name, const THtmlTemplete&) { return "[" + name + "]"; });
  for (const Case& c : cases) {
    engine.SetTemplate(c.in);
    EXPECT_EQ(engine.Render(), c.out) << c.in;
    EXPECT_EQ(engine.Output(), c.out);
  }
  // Double-byte text passes through untouched, tags inside it included.
  const std::string gbk = vedra::ToGbk("你好<%a%>珅");
  engine.SetTemplate(gbk);
  EXPECT_EQ(engine.Render(), vedra::ToGbk("你好1珅"));
}

// The query is split on '&' and empty pieces are dropped. Only the name before '=' is decoded,
// with '+' as a space, %XX, and "%%" as a literal '%'. Pieces are grouped by decoded name in order
// of first appearance, so this query gives 7 fields, and each field keeps its raw pieces as lines.
TEST(HtmlTemplete, QueryFieldsGroupPiecesByDecodedName) {
  THtmlTemplete engine;
  ASSERT_TRUE(engine.SetQuery("a=1&b=2&a=3&&c+d=4&%41=5&e%25f=6&flag&x%%=7"));
  const TMyFeildList& f = engine.Fields();
  ASSERT_EQ(f.Count(), 7u);
  EXPECT_EQ(f.Find("a").Lines(), (std::vector<std::string>{"a=1", "a=3"}));
  EXPECT_EQ(f.Find("b").Lines(), (std::vector<std::string>{"b=2"}));
  EXPECT_EQ(f.Find("c d").Lines(), (std::vector<std::string>{"c+d=4"}));
  EXPECT_EQ(f.Find("A").Lines(), (std::vector<std::string>{"%41=5"}));
  EXPECT_EQ(f.Find("e%f").Lines(), (std::vector<std::string>{"e%25f=6"}));
  EXPECT_EQ(f.Find("flag").Lines(), (std::vector<std::string>{"flag"}));
  EXPECT_EQ(f.Find("x%").Lines(), (std::vector<std::string>{"x%%=7"}));
  EXPECT_EQ(f.At(0).Name(), "a");  // in the order of first appearance
  EXPECT_EQ(f.At(6).Name(), "x%");
  // A name that is absent gives a shared default field named "deffld" with no lines. IsDefault
  // tells it apart even from a real field called "deffld".
  const TMyFeild& missing = f.Find("nope");
  EXPECT_TRUE(f.IsDefault(missing));
  EXPECT_EQ(missing.Name(), "deffld");
  EXPECT_TRUE(missing.Lines().empty());
  // The next query replaces the fields.
  ASSERT_TRUE(engine.SetQuery("deffld=1"));
  EXPECT_EQ(engine.Fields().Count(), 1u);
  EXPECT_FALSE(engine.Fields().IsDefault(engine.Fields().Find("deffld")));
  EXPECT_TRUE(engine.Fields().IsDefault(engine.Fields().Find("a")));
}

// Any malformed escape in a name fails the whole query and leaves zero fields, even after an
// earlier query had set fields.
TEST(HtmlTemplete, MalformedEscapesFailTheQuery) {
  THtmlTemplete engine;
  for (const char* query : {"%=1", "%4=1", "%4", "%g1=1", "a=1&%zz=2", "%", "a%"}) {
    ASSERT_TRUE(engine.SetQuery("keep=1"));
    EXPECT_FALSE(engine.SetQuery(query)) << query;
    EXPECT_EQ(engine.Fields().Count(), 0u) << query;
  }
  EXPECT_TRUE(engine.SetQuery("a=%zz"));  // only names are decoded
  // Hex digits match in either case: "%e4%BD%a0" becomes three bytes, '+' becomes a space, and
  // "%%" becomes '%'.
  EXPECT_EQ(DecodeFormText("%e4%BD%a0+%%"), std::string("\xe4\xbd\xa0 %"));
}

// A query that fails to decode makes Start return BadQuery, with nothing reported. The handler
// stays unstarted, and the service still serves the next request, where the count function sees
// both fields.
TEST_F(PagesTest, AMalformedEscapeFailsThatRequestOnly) {
  Write(Face() / "q.htm", "<%func:count%>");
  pages.RegisterFunction("count", [](const std::string&, const THtmlTemplete& e) {
    return std::to_string(e.Fields().Count());
  });
  RecordingSink sink;
  TOurNSHandler bad(pages);
  EXPECT_EQ(bad.Start("http://vedraface/q.htm?a=1&%G0=2", &sink), Hr::BadQuery);
  EXPECT_TRUE(sink.data.empty());
  EXPECT_TRUE(sink.results.empty());
  // read starts at 1, so the check below shows that a failed Read sets it to 0.
  std::size_t read = 1;
  char buffer[4];
  EXPECT_EQ(bad.Read(buffer, sizeof buffer, read), Hr::NotStarted);
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(Page("q.htm?a=1&b=2"), "2\r\n");
}

// Start loads the whole page and reports one ReportData, with flags 13 and progress equal to max,
// followed by the result Ok. Read returns Pending while bytes remain after the chunk and False
// once the last chunk is out, so 1000 bytes in 300-byte reads come back as 300, 300, 300 Pending
// and then 100 False.
TEST_F(PagesTest, StartReadTerminate) {
  const std::string body(1000, 'x');
  Write(Face() / "big.txt", body);
  Write(Face() / "empty.txt", "");
  RecordingSink sink;
  TOurNSHandler handler(pages);
  std::size_t none = 0;
  // Read before any Start answers NotStarted.
  EXPECT_EQ(handler.Read(nullptr, 0, none), Hr::NotStarted);

  ASSERT_EQ(handler.Start("http://vedraface/big.txt", &sink), Hr::Ok);
  ASSERT_EQ(sink.data.size(), 1u);
  EXPECT_EQ(sink.data[0].flags, 13u);
  EXPECT_EQ(sink.data[0].progress, 1000u);
  EXPECT_EQ(sink.data[0].max, 1000u);
  EXPECT_EQ(sink.results, std::vector<Hr>{Hr::Ok});
  EXPECT_EQ(handler.Address(), "http://vedraface/big.txt");

  std::string got;
  char buffer[300];
  std::vector<Hr> answers;
  for (;;) {
    std::size_t read = 0;
    Hr hr = handler.Read(buffer, sizeof buffer, read);
    got.append(buffer, read);
    answers.push_back(hr);
    if (hr != Hr::Pending) break;
  }
  EXPECT_EQ(answers, (std::vector<Hr>{Hr::Pending, Hr::Pending, Hr::Pending, Hr::False}));
  EXPECT_EQ(got, body);
  EXPECT_EQ(handler.Position(), 1000u);
  // read starts at 7 to show that a Read past the end sets it to 0.
  std::size_t read = 7;
  EXPECT_EQ(handler.Read(buffer, sizeof buffer, read), Hr::False);  // nothing more
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(handler.Terminate(), Hr::Ok);
  EXPECT_EQ(handler.Read(buffer, sizeof buffer, read), Hr::NotStarted);

  // A null sink is accepted. An empty file answers False with zero bytes on the first Read.
  ASSERT_EQ(handler.Start("http://vedraface/empty.txt", nullptr), Hr::Ok);
  EXPECT_EQ(handler.Read(buffer, sizeof buffer, read), Hr::False);
  EXPECT_EQ(read, 0u);

  // Continue, LockRequest and UnlockRequest return Ok. Abort, Suspend, Resume and Seek return
  // NotImpl.
  EXPECT_EQ(handler.Continue(), Hr::Ok);
  EXPECT_EQ(handler.LockRequest(), Hr::Ok);
  EXPECT_EQ(handler.UnlockRequest(), Hr::Ok);
  for (Hr hr : {handler.Abort(), handler.Suspend(), handler.Resume(), handler.Seek()})
    EXPECT_EQ(hr, Hr::NotImpl);
}

// An address outside the namespace returns UseDefault, a missing page returns NotFound, and an
// escape returns Refused. None of these failures reaches the sink.
TEST_F(PagesTest, FailuresReportNothingToTheSink) {
  RecordingSink sink;
  TOurNSHandler handler(pages);
  EXPECT_EQ(handler.Start("http://elsewhere/a.htm", &sink), Hr::UseDefault);
  EXPECT_EQ(handler.Start("http://vedraface/none.gif", &sink), Hr::NotFound);
  EXPECT_EQ(handler.Start("http://vedraface/none.htm", &sink), Hr::NotFound);
  EXPECT_EQ(handler.Start("http://vedraface/../x.htm", &sink), Hr::Refused);
  EXPECT_TRUE(sink.data.empty());
  EXPECT_TRUE(sink.results.empty());
}

// The function is registered with the service, not with a handler. Three handlers are built and
// destroyed in turn, and each still renders "yes". TotalSize sizes the buffer, so one Read returns
// the whole page and False.
TEST_F(PagesTest, TheFunctionResolverOutlivesTheRequestThatInstalledIt) {
  Write(Face() / "r.htm", "<%func:f%>");
  pages.RegisterFunction("f", [](const std::string&, const THtmlTemplete&) { return "yes"; });
  for (int i = 0; i < 3; ++i) {
    auto handler = std::make_unique<TOurNSHandler>(pages);
    ASSERT_EQ(handler->Start("http://vedraface/r.htm", nullptr), Hr::Ok);
    std::string page(handler->TotalSize(), '\0');
    std::size_t read = 0;
    EXPECT_EQ(handler->Read(page.data(), page.size(), read), Hr::False);
    EXPECT_EQ(page, "yes\r\n");
  }
}

// The program's own template functions: the version it is given and the signed-in number, both
// read when the page is built, not when the functions were registered.
TEST_F(PagesTest, ShellFunctionsFillInTheVersionAndTheSignedInNumber) {
  // The number comes from the globals through Mydmloader, and the version comes from a lambda that
  // holds version by reference. Both are therefore read on every page build. Once the globals are
  // uninstalled, the number renders empty.
  vedra::TGlobalVar globals;
  vedra::Mydmloader::Install(&globals);
  std::string version = "1.00";
  RegisterShellPageFunctions(pages, [&version] { return version; });
  Write(Face() / "help" / "index.htm", "v<%func:version%> n<%func:isdn%>.");
  EXPECT_EQ(Page("help/index.htm"), "v1.00 n.\r\n");  // not signed in yet
  globals.setvalue("isdn", "13800138000");
  version = "1.01";
  EXPECT_EQ(Page("help/index.htm"), "v1.01 n13800138000.\r\n");
  vedra::Mydmloader::Install(static_cast<vedra::TGlobalVar*>(nullptr));
  EXPECT_EQ(Page("help/index.htm"), "v1.01 n.\r\n");  // after shutdown: nothing, no crash
}
