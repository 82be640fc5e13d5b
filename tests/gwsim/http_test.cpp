// The simulator's installer file server, spoken to with a raw socket.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "http_service.h"
#include "raw_client.h"

namespace fs = std::filesystem;
using vedra::gwsim::HttpFileServer;

namespace {

// Tests start an HttpFileServer on a port the system picks on loopback, serving a temporary folder
// that holds one 1000-byte file, with a second file placed beside the folder to catch escapes.
// Each request is written as raw HTTP/1.1 through gwtest::Exchange. The tests check which targets
// get 200, 404 or 405, that HEAD gets no body, what the server records of each request, the short
// and slow body behaviours, and the .sha256 digest it serves for a file unless the folder holds
// its own.
class HttpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the folder name keeps concurrent test runs from sharing a folder.
    folder_ = fs::temp_directory_path() / ("vedra-http-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    std::ofstream(folder_ / "update1.02.deb", std::ios::binary) << std::string(1000, 'x');
    std::ofstream(folder_.parent_path() / "outside.deb") << "secret";
    server_ = std::make_unique<HttpFileServer>(folder_.string());
    std::string error;
    // Port 0 lets the system pick a free port, which Get then reads from Port().
    ASSERT_TRUE(server_->Start("127.0.0.1", 0, error)) << error;
  }
  void TearDown() override {
    // The server is destroyed before its folder is removed.
    server_.reset();
    fs::remove_all(folder_);
  }
  std::string Get(const std::string& target, const std::string& method = "GET") {
    return gwtest::Exchange(server_->Port(),
                            method + " " + target + " HTTP/1.1\r\nHost: x\r\nUser-Agent: t\r\n\r\n")
        .bytes;
  }
  fs::path folder_;
  std::unique_ptr<HttpFileServer> server_;
};

}  // namespace

TEST_F(HttpServerTest, ServesFilesOfItsFolderOnly) {
  const std::string ok = Get("/update1.02.deb");
  EXPECT_EQ(ok.substr(0, ok.find("\r\n")), "HTTP/1.1 200 OK");
  EXPECT_NE(ok.find("Content-Length: 1000\r\n"), std::string::npos);
  EXPECT_EQ(ok.substr(ok.find("\r\n\r\n") + 4), std::string(1000, 'x'));
  // The escaped dot is decoded and the query is ignored, so the reply is the same size as for the
  // plain name.
  EXPECT_EQ(Get("/update1%2e02.deb?v=1").size(), ok.size());

  // Names that do not exist, leave the folder after decoding, are hidden, are empty or lack the
  // leading slash all get 404.
  for (const char* target : {"/missing.deb", "/../outside.deb", "/%2e%2e%2foutside.deb", "/.hidden",
                             "/", "/%zz", "update1.02.deb"})
    EXPECT_EQ(Get(target).substr(0, 12), "HTTP/1.1 404") << target;
  EXPECT_EQ(Get("/update1.02.deb", "POST").substr(0, 12), "HTTP/1.1 405");
  const std::string head = Get("/update1.02.deb", "HEAD");
  EXPECT_EQ(head.substr(head.find("\r\n\r\n") + 4), "");

  const auto requests = server_->Requests();
  ASSERT_FALSE(requests.empty());
  // A lookup by the lower-case name finds the value sent as "User-Agent".
  EXPECT_EQ(requests[0].Header("user-agent"), "t");
  EXPECT_EQ(requests[0].status, 200);
}

TEST_F(HttpServerTest, ShortBodyIsCutBelowTheAnnouncedLength) {
  server_->SetBehaviour(HttpFileServer::Behaviour::ShortBody);
  const std::string reply = Get("/update1.02.deb");
  EXPECT_NE(reply.find("Content-Length: 1000\r\n"), std::string::npos);
  // ShortBody announces all 1000 bytes but sends 500 before closing.
  EXPECT_EQ(reply.substr(reply.find("\r\n\r\n") + 4).size(), 500u);
  server_->SetBehaviour(HttpFileServer::Behaviour::SlowBody, 40);
  const std::string slow = Get("/update1.02.deb");
  // SlowBody still delivers the whole body.
  EXPECT_EQ(slow.substr(slow.find("\r\n\r\n") + 4), std::string(1000, 'x'));
}

TEST_F(HttpServerTest, PublishesTheDigestOfEveryFile) {
  // sha256sum of 1000 "x": what an operator publishes beside the installer.
  const std::string digest = Get("/update1.02.deb.sha256");
  EXPECT_EQ(digest.substr(0, digest.find("\r\n")), "HTTP/1.1 200 OK");
  EXPECT_EQ(digest.substr(digest.find("\r\n\r\n") + 4),
            "44f8354494a5ba03ba1792a8d3e9c534c47a9181980fde7a3f44b06ef2ae7c7f  update1.02.deb\n");
  EXPECT_EQ(Get("/missing.deb.sha256").substr(0, 12), "HTTP/1.1 404");
  EXPECT_EQ(Get("/../outside.deb.sha256").substr(0, 12), "HTTP/1.1 404");
  // A digest file of the folder's own is served as it is.
  std::ofstream(folder_ / "update1.02.deb.sha256") << "published\n";
  const std::string own = Get("/update1.02.deb.sha256");
  EXPECT_EQ(own.substr(own.find("\r\n\r\n") + 4), "published\n");
}
