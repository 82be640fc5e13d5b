#include "replay_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string_view>

namespace vedra::bench {

ReplayServer::ReplayServer(std::string reply) : reply_(std::move(reply)) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(listenFd_, 128) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &length) != 0 ||
      ::pipe2(stopFds_, O_CLOEXEC) != 0) {
    if (listenFd_ >= 0) ::close(listenFd_);
    throw std::runtime_error("replay server: cannot listen on loopback");
  }
  port_ = ntohs(a.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

ReplayServer::~ReplayServer() {
  const char stop = 1;
  if (::write(stopFds_[1], &stop, 1) != 1) {
  }
  thread_.join();
  ::close(stopFds_[0]);
  ::close(stopFds_[1]);
  ::close(listenFd_);
}

void ReplayServer::Serve() {
  for (;;) {
    pollfd p[2] = {{listenFd_, POLLIN, 0}, {stopFds_[0], POLLIN, 0}};
    const int n = ::poll(p, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || p[1].revents != 0) return;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    Answer(fd);
    ::close(fd);
  }
}

void ReplayServer::Answer(int fd) {
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  // The request ends with its empty line; only the last four bytes are kept to find it.
  char buffer[4096];
  std::string tail;
  for (;;) {
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) {
      ++failed_;
      return;
    }
    tail.append(buffer, static_cast<std::size_t>(got));
    if (tail.find("\r\n\r\n") != std::string::npos) break;
    if (tail.size() > 3) tail.erase(0, tail.size() - 3);
  }
  std::string_view rest(reply_);
  while (!rest.empty()) {
    const ssize_t sent = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (sent <= 0) {
      ++failed_;
      return;
    }
    rest.remove_prefix(static_cast<std::size_t>(sent));
  }
  // Like the gateway: no more to send, and what the client still sends is taken, so that the
  // close does not reset the connection while the client reads.
  ::shutdown(fd, SHUT_WR);
  while (::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
  }
  ++served_;
}

}  // namespace vedra::bench
