#pragma once
// A small HTTP/1.1 file server for the installer downloads: "GET /NAME" answers the file NAME of
// one folder with its length, anything else 404 (or 405 for another method). It publishes the
// digest of every file as an update server should: "GET /NAME.sha256" answers the folder's own
// NAME.sha256 when there is one, else "HEX  NAME" computed from NAME. One request per
// connection. For tests it can misbehave: cut the body short of the announced length, send it
// slowly in twenty parts, send it without a length, announce half of it, send it gzip-encoded,
// or redirect to another host, to https, or to itself (a digest file is only ever redirected).
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "tcp_server.h"

namespace vedra::gwsim {

struct HttpRequest {
  std::string method, target, version;
  std::vector<std::pair<std::string, std::string>> headers;  // as received, names lower-cased
  int status = 0;                                            // what was answered
  std::string Header(const std::string& lowerName) const;
};

class HttpFileServer {
 public:
  enum class Behaviour {
    Normal,
    ShortBody,            // the announced length, half of the bytes, then the connection closes
    SlowBody,             // the body in twenty parts over the given milliseconds
    NoLength,             // no Content-Length: the body ends when the connection closes
    LongBody,             // announces half of the length and sends every byte
    Gzip,                 // Content-Encoding: gzip, the body compressed
    RedirectOtherHost,    // 302 to the same port of "localhost"
    RedirectOtherScheme,  // 302 to https on the same host and port
    RedirectSameServer,   // 302 to the same address with "?moved", served normally
  };

  explicit HttpFileServer(std::string folder) : folder_(std::move(folder)) {}
  // Binds host:port (0: any free port). False with the reason in `error`.
  bool Start(const std::string& host, int port, std::string& error);
  void Stop() { server_.Stop(); }
  int Port() const { return server_.Port(); }
  const std::string& Folder() const { return folder_; }

  // SlowBody spreads the body over `ms` milliseconds.
  void SetBehaviour(Behaviour behaviour, int ms = 0);
  std::vector<HttpRequest> Requests() const;

 private:
  void Serve(Connection& c);
  void Record(HttpRequest request);

  std::string folder_;
  TcpServer server_;
  std::atomic<Behaviour> behaviour_{Behaviour::Normal};
  std::atomic<int> slowMs_{0};
  mutable std::mutex lock_;
  std::vector<HttpRequest> requests_;
};

}  // namespace vedra::gwsim
