/*
 * Serves the files of a folder over HTTP/1.1, one request per connection, and records every
 * request with the status it got. For a GET or HEAD, the percent-decoded path of the target is
 * checked by FilePathFor, the same name rule as the file transfer server. A missing "X.sha256" is
 * then computed from X when X exists. For a found file, the behaviour set by SetBehaviour can
 * spoil the response: redirects, gzip, a wrong or missing Content-Length, or a short or slow body.
 * Requests are kept in a vector under lock_, for tests to read.
 */
#include "http_service.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include <zlib.h>

#include "ftp_service.h"
#include "update/package_check.h"

namespace vedra::gwsim {
namespace {

// A request whose header block does not end within this many bytes gets no response and no record.
constexpr std::size_t kRequestLimit = 16384;

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Also strips the CR that getline leaves: " text/html\r" gives "text/html".
std::string Trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  const auto e = s.find_last_not_of(" \t\r");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// "/update%201.02.deb?x" -> "update 1.02.deb"; nothing for a broken escape.
std::optional<std::string> FileNameOf(const std::string& target) {
  // The query is dropped and the leading "/" skipped. "/a%2Fb" decodes to "a/b", which FilePathFor
  // then refuses.
  std::string path = target.substr(0, target.find('?'));
  if (path.empty() || path[0] != '/') return std::nullopt;
  std::string out;
  for (std::size_t i = 1; i < path.size(); ++i) {
    if (path[i] != '%') {
      out += path[i];
      continue;
    }
    // A "%" needs two hex digits after it: "/x%4" and "/x%zz" give nullopt.
    if (i + 2 >= path.size() || !std::isxdigit(static_cast<unsigned char>(path[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(path[i + 2])))
      return std::nullopt;
    out += static_cast<char>(std::stoi(path.substr(i + 1, 2), nullptr, 16));
    i += 2;
  }
  return out;
}

// withLength false leaves out Content-Length entirely; each line in extra must end in CR LF.
std::string Head(int status, const char* reason, std::size_t length, const char* type,
                 const std::string& extra = {}, bool withLength = true) {
  std::ostringstream h;
  h << "HTTP/1.1 " << status << ' ' << reason << "\r\n";
  if (withLength) h << "Content-Length: " << length << "\r\n";
  h << "Content-Type: " << type << "\r\n" << extra << "Connection: close\r\n\r\n";
  return h.str();
}

std::string Gzip(const std::string& data) {
  z_stream z{};
  // 15 + 16 asks zlib for a gzip wrapper. The buffer is deflateBound plus 32 bytes so that the
  // single Z_FINISH call has room for everything, and total_out then trims the buffer to the real
  // size.
  deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);  // +16: a gzip wrapper
  std::string out(deflateBound(&z, data.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

bool EndsWith(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// Stored names are lowercased in Serve, so lowerName must be lowercase. The first match wins, and
// "" means absent.
std::string HttpRequest::Header(const std::string& lowerName) const {
  for (const auto& [name, value] : headers)
    if (name == lowerName) return value;
  return {};
}

bool HttpFileServer::Start(const std::string& host, int port, std::string& error) {
  return server_.Start(
      host, port, [this](Connection& c) { Serve(c); }, error);
}

void HttpFileServer::SetBehaviour(Behaviour behaviour, int ms) {
  slowMs_ = ms;
  behaviour_ = behaviour;
}

std::vector<HttpRequest> HttpFileServer::Requests() const {
  std::lock_guard guard(lock_);
  return requests_;
}

void HttpFileServer::Record(HttpRequest request) {
  std::lock_guard guard(lock_);
  requests_.push_back(std::move(request));
}

void HttpFileServer::Serve(Connection& c) {
  std::string raw;
  if (!c.ReadUntil(raw, "\r\n\r\n", kRequestLimit)) return;
  HttpRequest request;
  std::istringstream lines(raw);
  std::string line;
  std::getline(lines, line);
  // The request line is split on whitespace; a missing part leaves its field empty.
  std::istringstream(line) >> request.method >> request.target >> request.version;
  // getline leaves the empty line as "\r", which ends the headers. Lines without a colon are
  // skipped.
  while (std::getline(lines, line) && line != "\r") {
    const auto colon = line.find(':');
    if (colon != std::string::npos)
      request.headers.emplace_back(Lower(line.substr(0, colon)), Trimmed(line.substr(colon + 1)));
  }

  std::string body;
  bool found = false;
  auto read = [this](const std::string& name, std::string& out) {
    const auto path = FilePathFor(folder_, name);
    // A refused name opens the empty path, which fails, so both cases return false.
    std::ifstream in(path.value_or(std::string()), std::ios::binary);
    if (!path || !in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    out = all.str();
    return true;
  };
  if (request.method == "GET" || request.method == "HEAD") {
    const auto name = FileNameOf(request.target);
    found = name && read(*name, body);
    // The digest of a file the folder has, unless the folder publishes one of its own.
    if (name && !found && EndsWith(*name, ".sha256")) {
      const std::string installer = name->substr(0, name->size() - 7);
      std::string bytes;
      if (!installer.empty() && read(installer, bytes)) {
        body = update::Sha256Hex(bytes) + "  " + installer + "\n";
        found = true;
      }
    }
  }
  if (!found) {
    // Any method other than GET or HEAD gets 405. A HEAD still announces the length of the text it
    // leaves out.
    const bool get = request.method == "GET" || request.method == "HEAD";
    request.status = get ? 404 : 405;
    const std::string text = get ? "not found\n" : "method not allowed\n";
    c.WriteAll(
        Head(request.status, get ? "Not Found" : "Method Not Allowed", text.size(), "text/plain") +
        (request.method == "HEAD" ? std::string() : text));
    Record(std::move(request));
    return;
  }
  Behaviour behaviour = behaviour_;
  const int slowMs = slowMs_;
  // A digest file's body is served as it is, so that a misbehaving body shows in the installer.
  const bool digestFile = EndsWith(request.target.substr(0, request.target.find('?')), ".sha256");
  if (digestFile && behaviour != Behaviour::RedirectOtherHost &&
      behaviour != Behaviour::RedirectOtherScheme && behaviour != Behaviour::RedirectSameServer)
    behaviour = Behaviour::Normal;
  const bool head = request.method == "HEAD";
  const std::string path = request.target.substr(0, request.target.find('?'));
  // "?moved" marks the second request of a same-server redirect, so it is served instead of
  // redirected again. It also stops the other two redirect kinds for that request.
  const bool moved = request.target.find("?moved") != std::string::npos;
  if ((behaviour == Behaviour::RedirectOtherHost || behaviour == Behaviour::RedirectOtherScheme ||
       behaviour == Behaviour::RedirectSameServer) &&
      !moved) {
    const std::string port = std::to_string(Port());
    const std::string location =
        behaviour == Behaviour::RedirectOtherHost     ? "http://localhost:" + port + path
        : behaviour == Behaviour::RedirectOtherScheme ? "https://127.0.0.1:" + port + path
                                                      : path + "?moved";
    request.status = 302;
    Record(std::move(request));
    c.WriteAll(Head(302, "Found", 0, "text/plain", "Location: " + location + "\r\n"));
    return;
  }
  request.status = 200;
  // Recorded as 200 before any byte is written, so the record exists even when the write fails.
  Record(request);
  if (behaviour == Behaviour::Gzip) body = Gzip(body);
  // LongBody announces half the length and sends everything, while ShortBody announces everything
  // and sends half. After Gzip, the lengths are those of the compressed body.
  const std::size_t announced = behaviour == Behaviour::LongBody ? body.size() / 2 : body.size();
  if (!c.WriteAll(Head(200, "OK", announced, "application/octet-stream",
                       behaviour == Behaviour::Gzip ? "Content-Encoding: gzip\r\n" : "",
                       behaviour != Behaviour::NoLength)) ||
      head)
    return;
  if (behaviour == Behaviour::ShortBody) {
    c.WriteAll(std::string_view(body).substr(0, body.size() / 2));
    return;  // closes early: fewer bytes than announced
  }
  if (behaviour == Behaviour::SlowBody) {
    // Twenty parts of about equal size: a 1000-byte body goes as 20 writes of 50 bytes with 19
    // pauses of slowMs / 20 (at least 1 ms), so about slowMs in total. A 10-byte body goes as 10
    // writes of 1 byte, and an empty body writes nothing.
    const std::size_t part = std::max<std::size_t>(1, (body.size() + 19) / 20);
    for (std::size_t at = 0; at < body.size(); at += part) {
      if (at && !c.stop().Sleep(std::max(1, slowMs / 20))) return;
      if (!c.WriteAll(std::string_view(body).substr(at, part))) return;
    }
    return;
  }
  c.WriteAll(body);
}

}  // namespace vedra::gwsim
