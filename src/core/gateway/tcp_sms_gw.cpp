#include "gateway/tcp_sms_gw.h"

#include <charconv>
#include <cstdio>
#include <optional>

#include "app/global_var.h"
#include "app/mydmloader.h"
#include "app/notifications.h"
#include "gateway/reply_format.h"
#include "gateway/reply_reader.h"
#include "gateway/wire_codec.h"
#include "platform/adapter_address.h"

namespace vedra {

namespace {

constexpr std::string_view kSalt = "kovrap";
constexpr long kFirstByteWaitSeconds = 2;

std::string Format(const std::tm& t, const char* format) {
  char text[32];
  const std::size_t n = std::strftime(text, sizeof text, format, &t);
  return std::string(text, n);
}

std::tm SystemLocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

std::string Signature(std::string_view isdn, std::string_view stamp, std::string_view data) {
  std::string input(kSalt);
  input += isdn;
  input += '|';
  input += stamp;
  input += '|';
  input += data;
  return Md5Hex(input);
}

}  // namespace

struct TFrameTcpSmsGw::Exchanged {
  bool connected = false;
  const char* transportCode = nullptr;  // set when no body line was read
  std::string body;
};

TFrameTcpSmsGw::TFrameTcpSmsGw(TGlobalVar* globals) : globals_(globals), clock_(SystemLocalTime) {
  SetGlobal(gv::kSerial, "0");
}

void TFrameTcpSmsGw::SetClock(LocalClock clock) {
  clock_ = clock ? std::move(clock) : LocalClock(SystemLocalTime);
}

void TFrameTcpSmsGw::SetProcessMessagesHook(std::function<void()> hook) {
  processMessages_ = std::move(hook);
  uiThread_ = std::this_thread::get_id();
}

void TFrameTcpSmsGw::SetReplyTimeLimit(std::chrono::milliseconds limit) { replyTimeLimit_ = limit; }

std::tm TFrameTcpSmsGw::Now() const { return clock_(); }

std::string TFrameTcpSmsGw::CurrentMonth() const { return Format(Now(), "%Y%m"); }

std::string TFrameTcpSmsGw::Global(const char* name) const {
  if (globals_) return globals_->getvalue(name);
  return Mydmloader::g(name);
}

void TFrameTcpSmsGw::SetGlobal(const char* name, std::string_view value) {
  if (globals_)
    globals_->setvalue(name, value);
  else
    Mydmloader::setvalue(name, value);
}

std::string TFrameTcpSmsGw::SignRequest(std::string_view data, std::string* timestamp) const {
  const std::string stamp = Format(Now(), "%Y%m%d%H%M%S");
  if (timestamp) *timestamp = stamp;
  return Signature(Global(gv::kIsdn), stamp, data);
}

std::string TFrameTcpSmsGw::BuildPayload(std::string_view data) const {
  // The number and the timestamp are taken once, so that signature and payload always agree
  // even when another thread signs in or out meanwhile.
  const std::string isdn = Global(gv::kIsdn);
  const std::string stamp = Format(Now(), "%Y%m%d%H%M%S");
  std::string plain = Signature(isdn, stamp, data);
  plain += '|';
  plain += isdn;
  plain += '|';
  plain += stamp;
  plain += '|';
  plain += data;
  const std::string stream = ZlibDeflate(plain);
  // Our encoder writes one line already: no line breaks to remove.
  return stream.empty() ? std::string() : Base64Encode(stream);
}

std::string TFrameTcpSmsGw::GetLoginMac() { return FirstAdapterAddress(); }

std::string TFrameTcpSmsGw::NextSerial() {
  // "serial" is shared with the modules; a value that is not a number (one a module spoilt)
  // restarts the count instead of failing every later request.
  std::lock_guard lock(serialLock_);
  const std::string text = Global(gv::kSerial);
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) value = 0;
  const std::string next = std::to_string(value + 1);
  SetGlobal(gv::kSerial, next);
  return next;
}

std::string TFrameTcpSmsGw::SendRequest(std::uint32_t command, std::string_view data) {
  const std::string payload = BuildPayload(data);
  if (payload.empty()) return transport::kEmptyPayload;
  // On the interface thread the window paints while the request waits, and nothing else runs.
  const std::function<void()>* whileWaiting =
      processMessages_ && std::this_thread::get_id() == uiThread_ ? &processMessages_ : nullptr;
  if (whileWaiting) (*whileWaiting)();

  // The notifications wait for the UI thread; they are sent after the lock is released, so a
  // worker's request never holds the lock while the UI thread waits for it.
  Exchanged result;
  if (TWTCPClient* lane = LaneSocket()) {
    result = Exchange(*lane, command, payload, std::function<void()>());
  } else {
    LockRequests(whileWaiting);
    struct Unlock {
      TFrameTcpSmsGw& self;
      ~Unlock() { self.UnlockRequests(); }
    } unlock{*this};
    result =
        Exchange(client_, command, payload, whileWaiting ? *whileWaiting : std::function<void()>());
  }
  if (!result.connected) {
    Notify(notify::kState, notify::kIconBlack);
    return transport::kNoConnection;
  }
  if (result.transportCode) return result.transportCode;
  std::string reply = ParseReply(result.body);
  if (reply.empty()) return transport::kUnparsable;
  Notify(notify::kState, notify::kIconColor);
  return reply;
}

void TFrameTcpSmsGw::LockRequests(const std::function<void()>* whileWaiting) {
  std::unique_lock lock(requestLock_);
  while (requestBusy_) {
    if (!whileWaiting) {
      requestReleased_.wait(lock, [this] { return !requestBusy_; });
    } else if (!requestReleased_.wait_for(lock, kWaitSlice, [this] { return !requestBusy_; })) {
      lock.unlock();
      (*whileWaiting)();
      lock.lock();
    }
  }
  requestBusy_ = true;
}

void TFrameTcpSmsGw::UnlockRequests() {
  {
    std::lock_guard lock(requestLock_);
    requestBusy_ = false;
  }
  requestReleased_.notify_one();
}

namespace {
thread_local TFrameTcpSmsGw::Lane* tLane = nullptr;  // the lane of this thread
}  // namespace

TFrameTcpSmsGw::Lane::Lane(TFrameTcpSmsGw& gateway) : gateway_(gateway), previous_(tLane) {
  tLane = this;
}

TFrameTcpSmsGw::Lane::~Lane() { tLane = previous_; }

TWTCPClient* TFrameTcpSmsGw::LaneSocket() const {
  return tLane && &tLane->gateway_ == this ? &tLane->socket_ : nullptr;
}

TFrameTcpSmsGw::Exchanged TFrameTcpSmsGw::Exchange(TWTCPClient& socket, std::uint32_t command,
                                                   const std::string& payload,
                                                   const std::function<void()>& whileWaiting) {
  Exchanged result;
  CloseOnExit closer(socket);
  socket.SetHost(Global(gv::kSvrURL));
  socket.SetPort(Global(gv::kSvrPort));
  socket.WhileWaiting = whileWaiting;
  try {
    socket.Connect();  // bounded: a server that does not answer is "0002" after 3 s
  } catch (const ConversionError&) {
    return result;  // a "SvrPort" that is no port: no connection
  }
  if (socket.State() != socket_state::kConnected) return result;
  result.connected = true;

  char code[16];
  std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(command));
  std::string line;
  line.reserve(payload.size() + 48);
  line += "GET /webcgi?";
  line += code;
  line += ':';
  line += NextSerial();
  line += ':';
  line += payload;
  line += " HTTP/1.1\r\n\r\n";
  if (!SendAll(socket, line)) {
    result.transportCode = transport::kSendFailed;
    return result;
  }

  const int handle = socket.Handle();
  if (WaitReadable(handle, std::chrono::seconds(kFirstByteWaitSeconds), whileWaiting) != 1) {
    result.transportCode = transport::kNoReply;
    return result;
  }
  // After the first byte the whole rest of the reply has one time limit, so that a server
  // that stalls half-way cannot hold the client for ever.
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + replyTimeLimit_;
  bool first = true;
  const ReplySource source = [&](char* buffer, int size) {
    if (!first) {
      const auto left =
          std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
      if (left.count() <= 0) return 0;
      if (WaitReadable(handle, left, whileWaiting) != 1) return 0;
    }
    first = false;
    return socket.Receive(buffer, size);
  };
  std::optional<std::string> body = ReadReplyBody(source);
  if (!body) {
    result.transportCode = transport::kConnectionLost;
    return result;
  }
  result.body = std::move(*body);
  return result;
}

}  // namespace vedra
