#pragma once
// A small blocking TCP client: set the host and port, connect, send, wait for data with a time
// limit, receive, close. Used by the gateway client and the file transfer client, one connection
// at a time. No socket failure raises: failures are recorded with their Winsock numbers and show
// through the state (Connect) or a count of 0 (Send, Receive). The object has no lock; its users
// serialise access.
//
// No wait is unbounded: Connect gives up after its time limit (the system's own limit is about
// two minutes of SYN retries), and every wait for data takes one. A waiting thread may run a
// short hook every kWaitSlice (the interface thread lets its window paint through it).
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sockaddr_in;

namespace vedra {

// A Port that is neither a service name of the protocol nor a decimal port number.
class ConversionError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

namespace socket_state {
inline constexpr std::uint8_t kNotStarted = 0;  // the network layer could not be started; final
inline constexpr std::uint8_t kReady = 1;       // started, no connection
inline constexpr std::uint8_t kConnected = 4;
}  // namespace socket_state

// How often a wait runs its hook.
inline constexpr std::chrono::milliseconds kWaitSlice{20};
// How long Connect waits for the server to accept, unless told otherwise.
inline constexpr std::chrono::milliseconds kConnectTimeLimit{3000};

class TCustomWSocket {
 public:
  using ErrorHandler =
      std::function<void(TCustomWSocket& sender, int code, const std::string& text)>;

  TCustomWSocket(const TCustomWSocket&) = delete;
  TCustomWSocket& operator=(const TCustomWSocket&) = delete;

  std::uint8_t State() const { return state_; }
  int LastError() const { return lastError_; }
  // The raw socket handle, -1 when there is none.
  int Handle() const { return handle_; }

  // Told of every recorded error with its Winsock number and text.
  ErrorHandler OnError;

 protected:
  TCustomWSocket();
  ~TCustomWSocket();

  void RecordError(int code);
  void RecordErrno(int err);
  // Resolves host and port into an IPv4 address. Records the error and returns false when the
  // protocol or the host is unknown; throws ConversionError for a port that is not one.
  bool ResolveAddress(const std::string& host, const std::string& port, sockaddr_in& address);
  // Closes the handle without the orderly shutdown and forgets it.
  void DropHandle();

  int protocol_ = 0;
  int socketType_ = 3;
  int handle_ = -1;
  std::uint8_t state_ = socket_state::kNotStarted;
  int lastError_ = 0;
  std::array<char, 1024> drainBuffer_{};
};

class TWTCPClient : public TCustomWSocket {
 public:
  TWTCPClient();
  ~TWTCPClient();

  // Host name or dotted IPv4 address.
  const std::string& Host() const { return host_; }
  void SetHost(std::string host) { host_ = std::move(host); }
  // A service name of the TCP protocol or a decimal port number.
  const std::string& Port() const { return port_; }
  void SetPort(std::string port) { port_ = std::move(port); }

  // Connects, blocking, when ready; afterwards State() tells whether it worked. A server that
  // neither accepts nor refuses within ConnectTimeLimit() is given up with error 10060
  // (connection timed out). Does nothing when already connected. Throws ConversionError for a
  // Port that is not one.
  void Connect();
  std::chrono::milliseconds ConnectTimeLimit() const { return connectTimeLimit_; }
  void SetConnectTimeLimit(std::chrono::milliseconds limit) { connectTimeLimit_ = limit; }
  // Run every kWaitSlice while Connect waits for the server, when set.
  std::function<void()> WhileWaiting;
  // One send; the bytes sent, 0 on error.
  int Send(const char* bytes, int length);
  // One receive; the bytes received, 0 when the peer has closed or on error.
  int Receive(char* buffer, int size);
  // Shuts down the sending side, discards what has already arrived without waiting for more,
  // and closes. Back to ready.
  void Close();

 private:
  // 0 once connected, else the system error (ETIMEDOUT when the limit has passed).
  int AwaitConnection();

  std::string host_;
  std::string port_;
  std::chrono::milliseconds connectTimeLimit_ = kConnectTimeLimit;
};

// 1 when the socket has data (or the end of the stream, or an error) to read within the limit,
// -1 on timeout, on error or for a negative handle (0 is a descriptor like any other).
int WaitReadable(int handle, long seconds, long microseconds);
// The same, running `whileWaiting` (when set) every kWaitSlice until then.
int WaitReadable(int handle, std::chrono::microseconds limit,
                 const std::function<void()>& whileWaiting);

// Sends all of `bytes`, going on after a partial send; false when a send sends nothing.
bool SendAll(TWTCPClient& client, std::string_view bytes);

// Closes the socket on every way out of an exchange, exceptions included.
class CloseOnExit {
 public:
  explicit CloseOnExit(TWTCPClient& client) : client_(client) {}
  ~CloseOnExit() { client_.Close(); }
  CloseOnExit(const CloseOnExit&) = delete;
  CloseOnExit& operator=(const CloseOnExit&) = delete;

 private:
  TWTCPClient& client_;
};

}  // namespace vedra
