/*
 * Tests the file transfer gateway and its 138-byte header. An upload sends the header, reads an
 * eight-digit offset, and sends the file from that offset followed by "**TEOF**". Its result is
 * the server's final answer up to a NUL. A download sends the header and reads a two-character
 * status, where "01" means a file follows, and a 48-character descriptor ending in the length. It
 * acknowledges with "00000000" and then writes the bytes. Failures map to two-digit codes and must
 * leave no local file behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <vector>

#include "connection_log.h"
#include "gateway/ftp_sms_gw.h"
#include "gateway_fixture.h"
#include "gateway_test_server.h"
#include "platform/codec.h"
#include "temp_folder.h"

using namespace vedra;
using namespace std::chrono_literals;
using gwtest::FormRequest;

namespace {

// Position-dependent letters, so a copy that is shifted, truncated or started at the wrong offset
// compares unequal.
std::string Pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
  return s;
}

void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// 40 filler characters followed by the length as eight zero-padded digits. For example, 3000 gives
// "dddd…d00003000", 48 characters in all.
std::string Descriptor(std::size_t length) {
  std::string d(40, 'd');
  char field[16];
  std::snprintf(field, sizeof field, "%08zu", length);
  return d + field;
}

// What the scripted transfer server saw.
struct Seen {
  std::mutex mutex;
  std::string header;
  std::string afterHeader;
};

class FtpFixture : public gwtest::GatewayFixture {
 protected:
  // Replaces any earlier client and sets a zero start delay.
  TFrameFtpSmsGw& Ftp(const std::string& port) {
    globals.setvalue(gv::kFtpPort, port);
    ftp_ = std::make_unique<TFrameFtpSmsGw>(&globals);
    ftp_->SetStartDelay(0ms);
    return *ftp_;
  }
  std::string Local(const char* name) const { return (folder.path() / name).string(); }

  TempFolder folder;

 private:
  std::unique_ptr<TFrameFtpSmsGw> ftp_;
};

}  // namespace

// The header has a 4-character leading block, then the remote name (40 at 4), size (8 at 44),
// identity (16 at 52), time (14 at 68), code (8 at 82) and reserve (48 at 90). Short values are
// padded with spaces and long ones cut to width. An empty kind leaves a space, "1x" contributes
// only "1", and a 9-digit size keeps its first 8. A double-byte character that would straddle the
// end is dropped whole.
TEST(FtpHeader, FixedWidthFieldsFilledWithSpaces) {
  const TransferRequest r = FormRequest("0", "photo.jpg", "2500", "/tmp/x");
  const std::string h = BuildTransferHeader(r);
  ASSERT_EQ(h.size(), 138u);
  EXPECT_EQ(h.substr(0, 4), "0000");
  EXPECT_EQ(h.substr(4, 40), "photo.jpg" + std::string(31, ' '));
  EXPECT_EQ(h.substr(44, 8), "2500    ");
  EXPECT_EQ(h.substr(52, 16), "23001155798wlodl");
  EXPECT_EQ(h.substr(68, 14), "20100506134820");
  EXPECT_EQ(h.substr(82, 8), "00000000");
  EXPECT_EQ(h.substr(90, 48), std::string(48, '0'));

  TransferRequest odd = r;
  odd.kind = "";
  odd.direction = "1x";
  odd.remoteName = std::string(39, 'n') + Text("朋");  // the double-byte character does not fit
  odd.size = "123456789";
  const std::string o = BuildTransferHeader(odd);
  ASSERT_EQ(o.size(), 138u);
  EXPECT_EQ(o.substr(0, 2), " 1");
  EXPECT_EQ(o.substr(4, 40), std::string(39, 'n') + " ");
  EXPECT_EQ(o.substr(44, 8), "12345678");
}

TEST_F(FtpFixture, UploadSendsFromTheServersOffsetAndEndsWithTheMarker) {
  const std::string file = Pattern(2500);
  WriteFile(Local("up.bin"), file);
  for (const auto& [offset, expected] :
       {std::pair<std::string, std::string>{"00000000", file}, {"00002048", file.substr(2048)}}) {
    Seen seen;
    gwtest::ScriptedServer server([&](gwtest::Peer& p) {
      std::lock_guard lock(seen.mutex);
      seen.header = p.ReadExactly(138);
      p.Write(offset);
      seen.afterHeader = p.ReadUntil("**TEOF**");
      p.Write(std::string("stored 2500\0junk", 16));
    });
    TFrameFtpSmsGw& ftp = Ftp(server.Port());
    EXPECT_EQ(ftp.TransferFile(FormRequest("0", "up.bin", "2500", Local("up.bin"))), "stored 2500")
        << offset;
    std::lock_guard lock(seen.mutex);
    EXPECT_EQ(seen.header.substr(0, 4), "0000");
    EXPECT_EQ(seen.header.substr(44, 8), "2500    ");
    EXPECT_EQ(seen.afterHeader, expected + "**TEOF**") << offset;
  }
  // One colour notification for each of the two successful uploads.
  EXPECT_EQ(icons.color(), 2);
}

TEST_F(FtpFixture, DownloadWritesTheAnnouncedBytes) {
  // A zero-length file and one of exactly kTransferFileLimit bytes are accepted too. The old
  // contents are always replaced, even by nothing.
  for (const std::size_t length : {std::size_t{3000}, std::size_t{0}, kTransferFileLimit}) {
    const std::string file = Pattern(length);
    Seen seen;
    gwtest::ScriptedServer server([&](gwtest::Peer& p) {
      std::lock_guard lock(seen.mutex);
      seen.header = p.ReadExactly(138);
      p.Write("01");
      p.Write(Descriptor(length));
      seen.afterHeader = p.ReadExactly(8);
      p.Write(file);
    });
    TFrameFtpSmsGw& ftp = Ftp(server.Port());
    WriteFile(Local("down.bin"), "old contents");
    // The spaces around the local path must be ignored, since the file is then read back at the
    // trimmed path.
    EXPECT_EQ(ftp.TransferFile(FormRequest("1", "remote.txt", "24", " " + Local("down.bin") + " ")),
              "00")
        << length;
    EXPECT_EQ(ReadFile(Local("down.bin")), file) << length;
    std::lock_guard lock(seen.mutex);
    EXPECT_EQ(seen.header.substr(1, 1), "1");
    EXPECT_EQ(seen.header.substr(4, 10), "remote.txt");
    // The client acknowledges the descriptor with "00000000" before the data is sent.
    EXPECT_EQ(seen.afterHeader, "00000000");
  }
}

TEST_F(FtpFixture, DownloadsThatEndWithoutAFile) {
  struct Case {
    const char* name;
    std::function<void(gwtest::Peer&)> serve;
    const char* result;
    bool acknowledged;
  };
  // Only the servers that fall silent get a short answer wait: for them a time-out is the right
  // result however late the server's thread runs; every other server has the full 10 seconds,
  // so a slow machine cannot turn its answer into a time-out.
  const std::set<std::string> silent = {"stalls inside the data", "says nothing"};
  // The results are: "05" for a refusal, "06" for an announced length over the limit, "07" for
  // data that ends short, "08" for an unreadable status or length or an immediate close, and "03"
  // for silence.
  const Case cases[] = {
      {"refused", [](gwtest::Peer& p) { p.Write("00"); }, "05", false},
      {"announces more than the buffer holds",
       [](gwtest::Peer& p) {
         p.Write("01" + Descriptor(kTransferFileLimit + 1));
         p.Write(std::string(1000, 'A'));
       },
       "06", false},
      {"ends before all bytes arrived",
       [](gwtest::Peer& p) {
         p.Write("01" + Descriptor(3000));
         p.ReadExactly(8);
         p.Write(std::string(100, 'A'));
         p.EndWriting();
       },
       "07", true},
      {"status that is no number", [](gwtest::Peer& p) { p.Write("ab"); }, "08", false},
      {"length that is no number", [](gwtest::Peer& p) { p.Write("01" + std::string(48, 'x')); },
       "08", false},
      {"closes at once", [](gwtest::Peer& p) { p.EndWriting(); }, "08", false},
      {"stalls inside the data",
       [](gwtest::Peer& p) {
         p.Write("01" + Descriptor(3000));
         p.ReadExactly(8);
         p.Write(std::string(100, 'A'));
         p.ClientClosed(3s);
       },
       "03", true},
      {"says nothing", [](gwtest::Peer& p) { p.ClientClosed(3s); }, "03", false},
  };
  for (const Case& c : cases) {
    std::atomic<bool> acknowledged{false};
    {
      gwtest::ScriptedServer server([&](gwtest::Peer& p) {
        p.ReadExactly(138);
        c.serve(p);
        // Collects whatever the client sends after the server's part. An acknowledgement shows up
        // as a leading "00000000".
        const std::string rest = p.ReadToEnd(2s);
        if (rest.rfind("00000000", 0) == 0) acknowledged = true;
      });
      TFrameFtpSmsGw& ftp = Ftp(server.Port());
      if (silent.contains(c.name)) ftp.SetAnswerWait(200ms);
      EXPECT_EQ(ftp.TransferFile(FormRequest("1", "r", "24", Local("none.bin"))), c.result)
          << c.name;
      ASSERT_TRUE(server.WaitForConnections(1));
    }  // the server has finished with the connection
    EXPECT_FALSE(std::filesystem::exists(Local("none.bin"))) << c.name;
    // Only the cases marked false are checked: the client must not acknowledge a download it has
    // already rejected.
    if (!c.acknowledged) {
      EXPECT_FALSE(acknowledged) << c.name;
    }
  }
}

// An empty port and a closed port each give "01" and one black notification.
TEST_F(FtpFixture, NoConnectionGivesIconBlack) {
  for (const std::string& port : {std::string(), std::to_string(gwtest::ClosedPort())}) {
    EXPECT_EQ(Ftp(port).TransferFile(FormRequest("1", "r", "24", Local("x"))), "01") << port;
  }
  EXPECT_EQ(icons.black(), 2);
  EXPECT_EQ(icons.color(), 0);
}

// These checks run before any connection is made. A file or declared size over kTransferFileLimit
// gives "06". A size that is not a number, lies past the file's end or refers to a missing file
// gives "09".
TEST_F(FtpFixture, UploadsRefusedBeforeContactingTheServer) {
  WriteFile(Local("big.bin"), Pattern(kTransferFileLimit + 1));
  WriteFile(Local("small.bin"), Pattern(100));
  struct Case {
    const char* name;
    std::string size;
    std::string path;
    const char* result;
  };
  const Case cases[] = {
      {"file over 131072 bytes", std::to_string(kTransferFileLimit + 1), Local("big.bin"), "06"},
      {"size over 131072 bytes", "99999999", Local("small.bin"), "06"},
      {"size that is no number", "1k", Local("small.bin"), "09"},
      {"size past the end of the file", "101", Local("small.bin"), "09"},
      {"missing file", "10", Local("missing.bin"), "09"},
  };
  gwtest::ConnectionLog log;
  gwtest::ScriptedServer server(log.Handler());
  for (const Case& c : cases) {
    EXPECT_EQ(Ftp(server.Port()).TransferFile(FormRequest("0", "r", c.size, c.path)), c.result)
        << c.name;
  }
  // An empty connection log shows that none of the refused uploads reached the server.
  EXPECT_EQ(log.Before(server.Port()), std::vector<std::string>{});
  EXPECT_EQ(icons.color() + icons.black(), 0);
}

TEST_F(FtpFixture, UploadWhoseConnectionEndsBeforeTheFinalAnswerFails) {
  WriteFile(Local("small.bin"), Pattern(100));
  for (const bool reset : {false, true}) {
    std::atomic<bool> markerSeen{false};
    {
      gwtest::ScriptedServer server([&](gwtest::Peer& p) {
        p.ReadExactly(138);
        p.Write("00000000");
        // Confirms that the client sent the whole upload, so the failure comes only from the final
        // answer being missing.
        markerSeen = p.ReadUntil("**TEOF**").ends_with("**TEOF**");
        if (reset) p.Reset();
      });
      EXPECT_EQ(Ftp(server.Port()).TransferFile(FormRequest("0", "r", "100", Local("small.bin"))),
                ftp_result::kNoFinalAnswer)
          << (reset ? "reset" : "closed");
      ASSERT_TRUE(server.WaitForConnections(1));
    }
    EXPECT_TRUE(markerSeen) << (reset ? "reset" : "closed");
  }
}

TEST_F(FtpFixture, DownloadIntoAFolderIsAFailureAndLeavesNothingBehind) {
  const std::filesystem::path target = folder.path() / "target";
  std::filesystem::create_directory(target);
  WriteFile(target / "kept.txt", "kept");
  // Paths with and without a trailing slash must both give kLocalFile and leave the folder, its
  // file and the parent directory as they were, with nothing new in them.
  for (const std::string& path : {target.string(), target.string() + "/"}) {
    {
      gwtest::ScriptedServer server([&](gwtest::Peer& p) {
        p.ReadExactly(138);
        p.Write("01" + Descriptor(5));
        p.ReadExactly(8);
        p.Write("hello");
      });
      EXPECT_EQ(Ftp(server.Port()).TransferFile(FormRequest("1", "r", "24", path)),
                ftp_result::kLocalFile)
          << path;
      ASSERT_TRUE(server.WaitForConnections(1));
    }
    EXPECT_TRUE(std::filesystem::is_directory(target)) << path;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder.path()))
      names.push_back(e.path().filename().string());
    for (const auto& e : std::filesystem::directory_iterator(target))
      names.push_back("target/" + e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"target", "target/kept.txt"})) << path;
  }
}

TEST_F(FtpFixture, ADripFedDownloadEndsAtTheOverallLimit) {
  // One byte every 20 ms: each byte comes well within the answer wait, and all 3000 would take
  // a minute, far past the limit the test sets.
  gwtest::ScriptedServer server([](gwtest::Peer& p) {
    p.ReadExactly(138);
    p.Write("01" + Descriptor(3000));
    p.ReadExactly(8);
    // The loop stops once the client has closed, rather than dripping all 3000 bytes.
    for (int i = 0; i < 3000 && !p.ClientClosed(20ms); ++i) p.Write("A");
  });
  TFrameFtpSmsGw& ftp = Ftp(server.Port());
  // The limit covers the whole download, so even bytes that each arrive in time end it with
  // kNoAnswer and no file.
  ftp.SetDownloadLimit(300ms);
  EXPECT_EQ(ftp.TransferFile(FormRequest("1", "r", "24", Local("drip.bin"))),
            ftp_result::kNoAnswer);
  EXPECT_FALSE(std::filesystem::exists(Local("drip.bin")));
}

TEST_F(FtpFixture, UploadAnswersThatAreNotUnderstood) {
  WriteFile(Local("small.bin"), Pattern(100));
  // A negative offset and a non-numeric one are both answers the client cannot use, giving "08".
  for (const std::string& offset : {std::string("-0000001"), std::string("xxxxxxxx")}) {
    gwtest::ScriptedServer server([&](gwtest::Peer& p) {
      p.ReadExactly(138);
      p.Write(offset);
    });
    EXPECT_EQ(Ftp(server.Port()).TransferFile(FormRequest("0", "r", "100", Local("small.bin"))),
              "08")
        << offset;
  }
}

TEST_F(FtpFixture, UnknownDirectionIsReportedAfterTheHeader) {
  std::string header;
  {
    gwtest::ScriptedServer server([&](gwtest::Peer& p) { header = p.ReadExactly(138); });
    // An unknown direction still sends the header, which starts with kind "0" and direction "2",
    // before the client reports "04".
    EXPECT_EQ(Ftp(server.Port()).TransferFile(FormRequest("2", "r", "24", Local("x"))), "04");
    ASSERT_TRUE(server.WaitForConnections(1));
  }  // the server has finished with the connection
  EXPECT_EQ(header.substr(0, 2), "02");
}
