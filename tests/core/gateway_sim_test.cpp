// The gateway and file transfer clients against the simulator, in-process on loopback ports.
#if __has_include("gateway_simulator.h")

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "gateway/ftp_sms_gw.h"
#include "gateway/wire_codec.h"
#include "gateway_fixture.h"
#include "gateway_simulator.h"
#include "platform/codec.h"
#include "temp_folder.h"

using namespace vedra;
using namespace std::chrono_literals;
using gwsim::Fault;
using gwtest::FormRequest;

namespace {

// The number and password expected to be accepted by the simulator; the wrong-password login below
// gets 00001017.
constexpr const char* kNumber = "13800138000";
constexpr const char* kPassword = "123456";

// Starts a simulator per test, seeded "demo", with its FTP root under the test's temporary folder.
// It then points the number and FTP port globals, and the gateway client, at the simulator's
// ports.
class SimFixture : public gwtest::GatewayFixture {
 protected:
  void SetUp() override {
    GatewayFixture::SetUp();
    gwsim::Options options;
    options.seed = "demo";
    options.ftpFolder = (folder.path() / "server").string();
    sim = std::make_unique<gwsim::Simulator>(options);
    ASSERT_TRUE(sim->Start()) << sim->LastError();
    globals.setvalue(gv::kIsdn, kNumber);
    globals.setvalue(gv::kFtpPort, std::to_string(sim->FtpPort()));
    gw = Client(std::to_string(sim->GatewayPort()));
    gw->SetClock({});  // the simulator checks the signature against the real time
  }
  void TearDown() override {
    // The simulator is reset before the base TearDown runs, so it stops while the fixture is still
    // intact.
    sim.reset();
    GatewayFixture::TearDown();
  }

  // Local paths are in the temporary folder and remote paths in the simulator's FTP root, so tests
  // can write and read both sides directly.
  std::string Local(const char* name) const { return (folder.path() / name).string(); }
  std::string Remote(const char* name) const { return sim->FtpFolder() + "/" + name; }

  TempFolder folder;
  std::unique_ptr<gwsim::Simulator> sim;
  std::unique_ptr<TFrameTcpSmsGw> gw;
};

void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Pattern(std::size_t n) {
  // Each byte is i*31 mod 251, so a shifted or dropped range shows as a mismatch. For example,
  // byte 10 is 59.
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 31 % 251);
  return s;
}

}  // namespace

TEST_F(SimFixture, LoginRequestLineAndSerials) {
  EXPECT_EQ(gw->Login(kNumber, kPassword, "00-1A-2B-3C-4D-5E"), "00000000|");
  EXPECT_EQ(gw->Login(kNumber, "wrong", "00-1A-2B-3C-4D-5E"), "00001017|");
  const auto requests = sim->Requests();
  ASSERT_EQ(requests.size(), 2u);
  // Each request is a single GET line ending in an empty line, with the command and a serial
  // counting up from 1. Both logins are signed correctly, and each raises the colour icon count.
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string& line = requests[i].requestLine;
    const std::string prefix = "GET /webcgi?126C0110:" + std::to_string(i + 1) + ":";
    EXPECT_EQ(line.substr(0, prefix.size()), prefix);
    EXPECT_TRUE(line.ends_with(" HTTP/1.1\r\n\r\n"));
    EXPECT_EQ(line.find("\r\n"), line.size() - 4);  // one line: no Host line, no other header
    EXPECT_EQ(requests[i].command, 0x126C0110u);
    EXPECT_EQ(requests[i].serial, i + 1);
    EXPECT_TRUE(requests[i].signatureOk);
  }
  EXPECT_EQ(requests[0].fields,
            (std::vector<std::string>{kNumber, kPassword, "00-1A-2B-3C-4D-5E"}));
  EXPECT_EQ(icons.color(), 2);
}

TEST_F(SimFixture, AddGroupTwiceIsRefusedTheSecondTime) {
  EXPECT_EQ(gw->AddGroup(kNumber, Text("新朋友")), "00000000|");
  EXPECT_EQ(gw->AddGroup(kNumber, Text("新朋友")), "00000001|");
  const std::string list = gw->ListGroups("1", "1", kNumber, Text("新朋友"));
  EXPECT_TRUE(list.starts_with("00000000|")) << list;
}

TEST_F(SimFixture, EveryFaultSwitchEndsInItsTransportCode) {
  struct Case {
    const char* name;
    Fault fault;
    int value;
    std::vector<std::string> replies;  // any of these
    int color;
  };
  // Each fault is given a 500 ms reply limit. A 2.5 s delay or a stall gives 0003 or 0006, and any
  // unusable body gives 0004. Only replies that arrive intact raise the colour count.
  const Case cases[] = {
      {"no fault", Fault::None, 0, {"00000000|"}, 1},
      {"reply after 2.5 s", Fault::Delay, 2500, {"0003"}, 0},
      {"close without reply", Fault::CloseWithoutReply, 0, {"0003", "0006"}, 0},
      {"garbage body line", Fault::GarbageBody, 0, {"0004"}, 0},
      {"header block without an empty line", Fault::HeaderWithoutBlankLine, 0, {"00000000|"}, 1},
      {"body line of 16384 characters", Fault::OversizeBody, 0, {"0004"}, 0},
      {"body line of 10238 characters", Fault::BodyOfLength, 10238, {"00000000|"}, 1},
      {"body line of 10239 characters", Fault::BodyOfLength, 10239, {"0004"}, 0},
      {"data that does not inflate", Fault::BadInflate, 0, {"0004"}, 0},
      {"compression bomb", Fault::CompressionBomb, 0, {"0004"}, 0},
      {"first byte, then a stall", Fault::StallAfterFirstByte, 0, {"0006"}, 0},
  };
  gw->SetReplyTimeLimit(500ms);
  int serial = 0;
  // Every heartbeat uses the next serial, even when the transport fails, and none of them turns
  // the icon black.
  for (const Case& c : cases) {
    sim->SetFault(c.fault, c.value);
    const int colorBefore = icons.color();
    const std::string reply = gw->Heartbeat(kNumber, "00-1A-2B-3C-4D-5E");
    EXPECT_NE(std::find(c.replies.begin(), c.replies.end(), reply), c.replies.end())
        << c.name << ": " << reply;
    EXPECT_EQ(icons.color() - colorBefore, c.color) << c.name;
    EXPECT_EQ(globals.getvalue(gv::kSerial), std::to_string(++serial)) << c.name;
  }
  EXPECT_EQ(icons.black(), 0);
  sim->SetFault(Fault::None);

  // With the simulator gone nothing connects: "iconBlack", and no serial is used.
  sim->Stop();
  // With no listener, the call returns 0002 and turns the icon black, but no serial is used.
  EXPECT_EQ(gw->Heartbeat(kNumber, "00-1A-2B-3C-4D-5E"), "0002");
  EXPECT_EQ(icons.black(), 1);
  EXPECT_EQ(globals.getvalue(gv::kSerial), std::to_string(serial));
}

TEST_F(SimFixture, UploadAndResume) {
  // The first upload starts at offset 0. The 2048-byte .partial file makes the second start at
  // 2048, and both calls return the same non-empty string.
  const std::string file = Pattern(2500);
  WriteFile(Local("photo.jpg"), file);
  TFrameFtpSmsGw ftp(&globals);
  ftp.SetStartDelay(0ms);
  const std::string fresh =
      ftp.TransferFile(FormRequest("0", "photo.jpg", "2500", Local("photo.jpg")));
  EXPECT_FALSE(fresh.empty());
  EXPECT_EQ(ReadFile(Remote("photo.jpg")), file);

  // The server kept the first 2048 bytes of an earlier, broken upload: only the rest is sent.
  WriteFile(Remote(".partial/again.jpg"), file.substr(0, 2048));
  EXPECT_EQ(ftp.TransferFile(FormRequest("0", "again.jpg", "2500", Local("photo.jpg"))), fresh);
  EXPECT_EQ(ReadFile(Remote("again.jpg")), file);

  const auto transfers = sim->Transfers();
  ASSERT_EQ(transfers.size(), 2u);
  EXPECT_EQ(transfers[0].startOffset, 0);
  EXPECT_EQ(transfers[0].received, file);
  EXPECT_EQ(transfers[1].startOffset, 2048);
  EXPECT_EQ(transfers[1].received, file.substr(2048));
  EXPECT_TRUE(transfers[0].endMarkerSeen && transfers[1].endMarkerSeen);
  // Bytes 44 to 51 of the transfer header hold the file size, left-aligned and padded with spaces
  // to eight characters.
  EXPECT_EQ(transfers[0].header.substr(44, 8), "2500    ");
  EXPECT_EQ(icons.color(), 2);
}

TEST_F(SimFixture, Downloads) {
  TFrameFtpSmsGw ftp(&globals);
  ftp.SetStartDelay(0ms);
  const std::string file = Pattern(5000);
  WriteFile(Remote("song.mid"), file);
  WriteFile(Remote("empty.txt"), "");
  // Successful downloads, including an empty file, return "00" and leave the file locally. A
  // missing file returns "05" and an oversize one "06", neither leaving a local file. An empty FTP
  // port returns "01" and turns the icon black.
  EXPECT_EQ(ftp.TransferFile(FormRequest("1", "song.mid", "24", Local("song.mid"))), "00");
  EXPECT_EQ(ReadFile(Local("song.mid")), file);
  EXPECT_EQ(ftp.TransferFile(FormRequest("1", "empty.txt", "24", Local("empty.txt"))), "00");
  EXPECT_TRUE(std::filesystem::exists(Local("empty.txt")));
  EXPECT_EQ(std::filesystem::file_size(Local("empty.txt")), 0u);
  EXPECT_EQ(ftp.TransferFile(FormRequest("1", "missing", "24", Local("missing"))), "05");
  EXPECT_FALSE(std::filesystem::exists(Local("missing")));

  sim->SetFault(Fault::FtpOversizeDownload);
  EXPECT_EQ(ftp.TransferFile(FormRequest("1", "song.mid", "24", Local("big"))), "06");
  EXPECT_FALSE(std::filesystem::exists(Local("big")));

  globals.setvalue(gv::kFtpPort, "");
  EXPECT_EQ(ftp.TransferFile(FormRequest("1", "song.mid", "24", Local("x"))), "01");
  EXPECT_EQ(icons.black(), 1);
}

#endif
