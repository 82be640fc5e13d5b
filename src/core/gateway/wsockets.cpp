#include "gateway/wsockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>

#include "gateway/wsock_errors.h"

namespace vedra {

namespace {

// The protocol's name for service look-ups, looked up once per protocol. A system without a
// protocols database still knows TCP and UDP, so that a missing /etc/protocols does not stop
// every connection.
bool ProtocolName(int protocol, std::string& name) {
  static std::mutex lock;
  static std::map<int, std::string> known;
  std::lock_guard guard(lock);
  if (const auto it = known.find(protocol); it != known.end()) {
    name = it->second;
    return true;
  }
  protoent entry{};
  protoent* result = nullptr;
  std::array<char, 1024> buffer{};
  if (getprotobynumber_r(protocol, &entry, buffer.data(), buffer.size(), &result) == 0 &&
      result != nullptr) {
    name = result->p_name;
  } else if (protocol == IPPROTO_TCP) {
    name = "tcp";
  } else if (protocol == IPPROTO_UDP) {
    name = "udp";
  } else {
    return false;
  }
  known[protocol] = name;
  return true;
}

bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The port in network byte order: a service name first, else a decimal number.
std::uint16_t PortNumber(const std::string& port, const std::string& protocolName) {
  // Service names always hold a letter, so a number is never looked up in the services table.
  if (!AllDigits(port)) {
    servent entry{};
    servent* result = nullptr;
    std::array<char, 4096> buffer;
    if (!port.empty() &&
        getservbyname_r(port.c_str(), protocolName.c_str(), &entry, buffer.data(), buffer.size(),
                        &result) == 0 &&
        result != nullptr) {
      return static_cast<std::uint16_t>(result->s_port);
    }
    throw ConversionError("'" + port + "' is not a valid integer value");
  }
  if (port.size() > 5) throw ConversionError("'" + port + "' is not a valid port number");
  const unsigned long value = std::stoul(port);
  if (value > 65535) throw ConversionError("'" + port + "' is not a valid port number");
  return htons(static_cast<std::uint16_t>(value));
}

}  // namespace

TCustomWSocket::TCustomWSocket() {
  // BSD sockets need no start-up of their own; the state 0 stays for platforms that do.
  state_ = socket_state::kReady;
  lastError_ = 0;
}

TCustomWSocket::~TCustomWSocket() { DropHandle(); }

void TCustomWSocket::RecordError(int code) {
  lastError_ = code;
  if (OnError) OnError(*this, code, wsock::ErrorText(code));
}

void TCustomWSocket::RecordErrno(int err) { RecordError(wsock::FromErrno(err)); }

void TCustomWSocket::DropHandle() {
  if (handle_ >= 0) ::close(handle_);
  handle_ = -1;
}

bool TCustomWSocket::ResolveAddress(const std::string& host, const std::string& port,
                                    sockaddr_in& address) {
  std::string protocolName;
  if (!ProtocolName(protocol_, protocolName)) {
    RecordError(wsock::kProtocolNotSupported);
    return false;
  }
  std::memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_port = PortNumber(port, protocolName);
  if (inet_aton(host.c_str(), &address.sin_addr) != 0) return true;

  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (rc != 0 || found == nullptr) {
    RecordError(rc != 0 ? wsock::FromResolverError(rc) : wsock::kHostNotFound);
    return false;
  }
  address.sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return true;
}

TWTCPClient::TWTCPClient() {
  protocol_ = IPPROTO_TCP;
  socketType_ = SOCK_STREAM;
}

TWTCPClient::~TWTCPClient() { Close(); }

void TWTCPClient::Connect() {
  if (state_ != socket_state::kReady) return;
  sockaddr_in address{};
  if (!ResolveAddress(host_, port_, address)) return;

  // Non-blocking while connecting, so that the wait has a limit of its own; blocking again after.
  handle_ = ::socket(AF_INET, socketType_ | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (handle_ < 0) {
    RecordErrno(errno);
    handle_ = -1;
    return;
  }
  const int on = 1;
  if (::setsockopt(handle_, SOL_SOCKET, SO_OOBINLINE, &on, sizeof on) != 0) {
    const int err = errno;
    DropHandle();
    RecordErrno(err);
    return;
  }
  int err = 0;
  if (::connect(handle_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    err = errno;
    // An interrupted connect goes on in the background, like one in progress.
    if (err == EINPROGRESS || err == EINTR) err = AwaitConnection();
    // Accepted and then reset before the wait saw it: connected, as a blocking connect would have
    // said; the exchange meets the reset.
    if (err == ECONNRESET) err = 0;
  }
  if (err == 0) {
    const int flags = ::fcntl(handle_, F_GETFL);
    if (flags < 0 || ::fcntl(handle_, F_SETFL, flags & ~O_NONBLOCK) != 0) err = errno;
  }
  if (err != 0) {
    DropHandle();
    RecordErrno(err);
    return;
  }
  state_ = socket_state::kConnected;
}

int TWTCPClient::AwaitConnection() {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + connectTimeLimit_;
  for (;;) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return ETIMEDOUT;
    if (WhileWaiting)
      left = std::min(left, std::chrono::ceil<std::chrono::milliseconds>(kWaitSlice));
    pollfd entry{handle_, POLLOUT, 0};
    const int rc = ::poll(&entry, 1, static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
    if (rc < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (rc == 0) {
      if (WhileWaiting) WhileWaiting();
      continue;
    }
    // Writable, or failed: the connection's outcome is the socket's pending error.
    int pending = 0;
    socklen_t length = sizeof pending;
    if (::getsockopt(handle_, SOL_SOCKET, SO_ERROR, &pending, &length) != 0) return errno;
    return pending;
  }
}

int TWTCPClient::Send(const char* bytes, int length) {
  if (length <= 0) return 0;
  // MSG_NOSIGNAL: a peer that has gone must give an error, not end the process.
  const ssize_t sent = ::send(handle_, bytes, static_cast<std::size_t>(length), MSG_NOSIGNAL);
  if (sent < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK) RecordErrno(errno);
    return 0;
  }
  return static_cast<int>(sent);
}

int TWTCPClient::Receive(char* buffer, int size) {
  if (size <= 0) return 0;
  const ssize_t got = ::recv(handle_, buffer, static_cast<std::size_t>(size), 0);
  if (got < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK) RecordErrno(errno);
    return 0;
  }
  return static_cast<int>(got);
}

void TWTCPClient::Close() {
  if (state_ != socket_state::kConnected) return;
  if (handle_ >= 0) {
    if (::shutdown(handle_, SHUT_WR) != 0 && errno != ENOTCONN) RecordErrno(errno);
    // Without waiting: the drain takes only what has already arrived.
    while (::recv(handle_, drainBuffer_.data(), drainBuffer_.size(), MSG_DONTWAIT) > 0) {
    }
    // The handle is released even when a step above failed: a socket left open here would
    // keep the object "connected" and refuse every later Connect.
    if (::close(handle_) != 0) RecordErrno(errno);
    handle_ = -1;
  }
  state_ = socket_state::kReady;
}

int WaitReadable(int handle, long seconds, long microseconds) {
  return WaitReadable(handle,
                      std::chrono::seconds(seconds) + std::chrono::microseconds(microseconds), {});
}

int WaitReadable(int handle, std::chrono::microseconds limit,
                 const std::function<void()>& whileWaiting) {
  if (handle < 0) return -1;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    long long ms = std::clamp<long long>(left.count(), 0, INT_MAX);
    const bool slice = whileWaiting && ms > kWaitSlice.count();
    if (slice) ms = kWaitSlice.count();
    pollfd entry{handle, POLLIN, 0};
    // poll, not select: select cannot watch a handle at or above FD_SETSIZE.
    const int rc = ::poll(&entry, 1, static_cast<int>(ms));
    if (rc < 0 && errno == EINTR) continue;
    if (rc == 0 && slice) {
      whileWaiting();
      continue;
    }
    return rc == 1 && (entry.revents & (POLLIN | POLLHUP | POLLERR)) != 0 ? 1 : -1;
  }
}

bool SendAll(TWTCPClient& client, std::string_view bytes) {
  while (!bytes.empty()) {
    const int sent = client.Send(bytes.data(), static_cast<int>(bytes.size()));
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

}  // namespace vedra
