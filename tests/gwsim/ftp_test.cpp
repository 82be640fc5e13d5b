// The file transfer port: uploads with a start offset, downloads with status and descriptor.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "sim_fixture.h"

namespace gwtest {
namespace {
using vedra::gwsim::Fault;

// Tests talk to the simulator's file transfer port over raw loopback sockets. Every request starts
// with a fixed 138-byte header whose second character picks an upload ('0') or a download ('1').
// Put reads an 8-digit offset, sends the data from that offset and "**TEOF**", then reads the
// answer to the end. Get reads a 2-byte status and, on "01", a 48-byte descriptor, sends eight
// zeros and reads the data. The tests check the files in the simulator's folder, resuming from
// .partial copies, the recorded transfers, refused names and two faults.
std::string Field(std::string value, std::size_t width) {
  // resize pads with spaces up to width, or truncates a longer value.
  value.resize(width, ' ');
  return value;
}

std::string Header(char direction, const std::string& name, const std::string& size) {
  // Layout: 4 leading characters, name 40, size 8, then fixed fields of 16, 14 and 8 characters
  // and 48 zeros: 4+40+8+16+14+8+48 = 138.
  std::string h = std::string("0") + direction + "00" + Field(name, 40) + Field(size, 8) +
                  Field("23001155798wlodl", 16) + "20100506134820" + "00000000" +
                  std::string(48, '0');
  EXPECT_EQ(h.size(), 138u);
  return h;
}

class Socket {
 public:
  explicit Socket(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A 5-second receive timeout makes recv fail rather than block when the server stays silent,
    // which ends Read early.
    timeval wait{5, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~Socket() { close(fd_); }
  bool connected() const { return connected_; }
  // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE in the
  // test process.
  void Send(const std::string& bytes) { send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // Exactly n bytes, or fewer when the server closes first.
  std::string Read(std::size_t n) {
    std::string out;
    char buffer[4096];
    while (out.size() < n) {
      // Asks for no more than the bytes still missing, so nothing past n is consumed from the
      // stream.
      ssize_t got = recv(fd_, buffer, std::min(sizeof buffer, n - out.size()), 0);
      if (got <= 0) break;
      out.append(buffer, got);
    }
    return out;
  }
  // Reads until the server closes, the 5 s timeout hits, or 16 MiB (1 << 24) arrive.
  std::string ReadToEnd() { return Read(1 << 24); }

 private:
  int fd_;
  bool connected_ = false;
};

struct Upload {
  std::string offset, answer;
};

// The client's side of an upload: header, offset, the bytes from the offset, end marker, answer.
Upload Put(int port, const std::string& name, const std::string& data) {
  Socket s(port);
  EXPECT_TRUE(s.connected());
  s.Send(Header('0', name, std::to_string(data.size())));
  Upload u;
  u.offset = s.Read(8);
  // If fewer than 8 offset bytes arrived, the whole data is sent, as if from offset 0.
  std::size_t from = u.offset.size() == 8 ? std::stoul(u.offset) : 0;
  // For offset 00002048 and 2500 bytes, 452 bytes are sent; min keeps substr in range if the
  // offset exceeds the size.
  s.Send(data.substr(std::min(from, data.size())));
  s.Send("**TEOF**");
  u.answer = s.ReadToEnd();
  return u;
}

struct Download {
  std::string status, descriptor, data;
};

Download Get(int port, const std::string& name) {
  Socket s(port);
  EXPECT_TRUE(s.connected());
  s.Send(Header('1', name, "24"));
  Download d;
  d.status = s.Read(2);
  // Any status other than "01" ends the exchange, leaving descriptor and data empty.
  if (d.status != "01") return d;
  d.descriptor = s.Read(48);
  // In these tests the whole file follows these eight zeros.
  s.Send("00000000");
  d.data = s.ReadToEnd();
  return d;
}

std::string Pattern(std::size_t n) {
  std::string out(n, '\0');
  // Repeating a to z makes a transfer that starts at the wrong offset show up as different
  // content.
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>('a' + i % 26);
  return out;
}

class Ftp : public SimulatorTest {
 protected:
  int ftpPort() const { return sim->FtpPort(); }
  std::string folder() const { return sim->FtpFolder(); }
  std::string FileAt(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void WriteFile(const std::string& path, const std::string& data) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << data;
  }
};

TEST_F(Ftp, UploadThenDownload) {
  const std::string data = Pattern(2500);
  auto u = Put(ftpPort(), "photo.jpg", data);
  EXPECT_EQ(u.offset, "00000000");
  EXPECT_EQ(u.answer, "00000000");
  EXPECT_EQ(FileAt(folder() + "/photo.jpg"), data);

  auto d = Get(ftpPort(), "photo.jpg");
  EXPECT_EQ(d.status, "01");
  ASSERT_EQ(d.descriptor.size(), 48u);
  // The descriptor's last 8 characters hold the size, zero-padded: 2500 gives "00002500".
  EXPECT_EQ(d.descriptor.substr(40), "00002500");
  EXPECT_EQ(d.data, data);

  auto transfers = sim->Transfers();
  // The upload and the download are both recorded, in that order.
  ASSERT_EQ(transfers.size(), 2u);
  EXPECT_EQ(transfers[0].remoteName, "photo.jpg");
  EXPECT_EQ(transfers[0].sizeField, "2500");
  EXPECT_TRUE(transfers[0].endMarkerSeen);
  EXPECT_EQ(transfers[0].received, data);
}

TEST_F(Ftp, UploadResumesWhereTheLastOneStopped) {
  const std::string data = Pattern(2500);
  // A 2048-byte partial copy makes the server announce offset 2048, so only 2500 - 2048 = 452
  // bytes travel; the partial copy is gone once the file is complete.
  WriteFile(folder() + "/.partial/song.amr", data.substr(0, 2048));
  auto u = Put(ftpPort(), "song.amr", data);
  EXPECT_EQ(u.offset, "00002048");
  EXPECT_EQ(u.answer, "00000000");
  EXPECT_EQ(sim->Transfers().at(0).received.size(), 452u);
  EXPECT_EQ(FileAt(folder() + "/song.amr"), data);
  EXPECT_FALSE(std::filesystem::exists(folder() + "/.partial/song.amr"));
}

TEST_F(Ftp, AnUploadCutOffKeepsItsBytesForTheNextOne) {
  const std::string data = Pattern(3000);
  {
    // The socket closes at the end of this block, after 1000 of the 3000 announced bytes and no
    // end marker.
    Socket s(ftpPort());
    s.Send(Header('0', "cut.txt", "3000"));
    ASSERT_EQ(s.Read(8), "00000000");
    s.Send(data.substr(0, 1000));
  }
  // The server notices the end of the connection in its own time.
  for (int i = 0; i < 100 && sim->Transfers().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The 1000 bytes already received make the next upload start at offset 1000.
  auto u = Put(ftpPort(), "cut.txt", data);
  EXPECT_EQ(u.offset, "00001000");
  EXPECT_EQ(FileAt(folder() + "/cut.txt"), data);
}

TEST_F(Ftp, DownloadAnswers) {
  // An empty file still gets "01" with length "00000000"; names with path parts, the .partial
  // folder itself, or an empty name get "00".
  WriteFile(folder() + "/empty.txt", "");
  WriteFile(folder() + "/.partial/half.txt", "abc");
  struct Case {
    const char* name;
    const char* status;
    const char* length;
  } cases[] = {
      {"empty.txt", "01", "00000000"}, {"missing.txt", "00", ""}, {"../etc/passwd", "00", ""},
      {".partial", "00", ""},          {"a/b", "00", ""},         {"", "00", ""},
  };
  for (const auto& c : cases) {
    auto d = Get(ftpPort(), c.name);
    EXPECT_EQ(d.status, c.status) << c.name;
    if (d.status == "01") {
      EXPECT_EQ(d.descriptor.substr(40), c.length) << c.name;
      EXPECT_EQ(d.data, "") << c.name;
    }
  }
}

TEST_F(Ftp, UploadToANameOutsideTheFolderIsRefused) {
  for (const char* name : {"../escape.txt", "a/b.txt", ".hidden", ""}) {
    auto u = Put(ftpPort(), name, "data");
    // Each refused name gets "00000096", and the path outside the folder must not exist
    // afterwards.
    EXPECT_EQ(u.answer, "00000096") << name;
  }
  EXPECT_FALSE(
      std::filesystem::exists(std::filesystem::path(folder()).parent_path() / "escape.txt"));
}

TEST_F(Ftp, OversizeDownloadFault) {
  // With this fault any name gets "01", a size of 200000 and that many bytes.
  sim->SetFault(Fault::FtpOversizeDownload);
  auto d = Get(ftpPort(), "anything");
  EXPECT_EQ(d.status, "01");
  EXPECT_EQ(d.descriptor.substr(40), "00200000");
  EXPECT_EQ(d.data.size(), 200000u);
}

TEST_F(Ftp, CloseWithoutReplyAnswersNothing) {
  sim->SetFault(Fault::CloseWithoutReply);
  Socket s(ftpPort());
  s.Send(Header('1', "x", "0"));
  // With this fault the server sends nothing before closing, even on the download port.
  EXPECT_EQ(s.ReadToEnd(), "");
}

}  // namespace
}  // namespace gwtest
