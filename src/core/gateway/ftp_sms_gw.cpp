/*
 * Moves one file between disk and server over TFrameFtpSmsGw's own TWTCPClient. TransferFile
 * builds the header and, for an upload, reads and checks the file and its declared size before
 * contacting the server. Then, holding transferLock_, it connects if needed and calls Transfer,
 * which sends the header and branches on header[1] to Upload or Download. Each receive first waits
 * through WaitForAnswer, bounded by answerWait_ and, for downloads, by the deadline_ that Transfer
 * sets; ReadPiece gathers fixed-size answers from those receives. The state notification goes out
 * only after the lock is released.
 */
#include "gateway/ftp_sms_gw.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <thread>

#include "app/global_var.h"
#include "app/mydmloader.h"
#include "app/notifications.h"

namespace vedra {

namespace {

// Upload sends the file in slices of this size, and Download asks for at most this much per
// receive.
constexpr std::size_t kChunk = 1024;
constexpr std::string_view kEndMarker = "**TEOF**";
constexpr std::string_view kAcknowledgement = "00000000";

// The explicit length 2 keeps the NUL, which a view built from the literal alone would drop; text
// made only of blanks gives an empty view.
std::string_view Trim(std::string_view text, std::string_view blanks = std::string_view(" \0", 2)) {
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// A non-negative decimal number, surrounding spaces allowed.
std::optional<std::size_t> Decimal(std::string_view text) {
  text = Trim(text);
  std::size_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Example: " 00000120" trims to "00000120" and gives 120; an empty text, "12x" or "-3" give
  // nullopt.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Reads a file of at most kTransferFileLimit bytes. nullopt when it cannot be read.
std::optional<std::string> ReadLocalFile(const std::string& path, bool& tooLarge) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // One byte past the limit is requested, so an oversized file shows up as a gcount of
  // kTransferFileLimit + 1.
  std::string bytes(kTransferFileLimit + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (in.bad()) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  tooLarge = bytes.size() > kTransferFileLimit;
  return bytes;
}

// Replaces the file at `path` only once all bytes are safely written beside it.
bool WriteLocalFile(const std::string& path, std::string_view bytes) {
  if (path.empty()) return false;
  // Writing to the ".part" file and then renaming it keeps any earlier file at `path` whole if the
  // write fails.
  const std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return false;
    }
  }
  std::error_code renamed;
  std::filesystem::rename(temporary, path, renamed);
  if (renamed) {
    // A folder (or anything else that cannot be replaced) at the path: the failure is the
    // rename's, whatever the clean-up gives.
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return false;
  }
  return true;
}

}  // namespace

TFrameFtpSmsGw::TFrameFtpSmsGw(TGlobalVar* globals) : globals_(globals) {}

std::string TFrameFtpSmsGw::Global(const char* name) const {
  return globals_ ? globals_->getvalue(name) : Mydmloader::g(name);
}

std::string TFrameFtpSmsGw::TransferFile(const TransferRequest& request) {
  const std::string header = BuildTransferHeader(request);
  std::string file;
  std::size_t uploadSize = 0;
  if (header[1] == '0') {
    // Everything about the local file is settled before the server is contacted: a wrong size
    // would otherwise send bytes the file does not have.
    std::error_code ec;
    // A missing path or a folder leaves `file` empty, so only a declared size of 0 passes the
    // checks below.
    if (std::filesystem::is_regular_file(request.localPath, ec)) {
      bool tooLarge = false;
      std::optional<std::string> bytes = ReadLocalFile(request.localPath, tooLarge);
      if (!bytes) return ftp_result::kLocalFile;
      if (tooLarge) return ftp_result::kTooLarge;
      file = std::move(*bytes);
    }
    // Header bytes 44 to 51 hold the declared size; e.g. "   12000" with a 10000-byte file gives
    // kLocalFile.
    const std::optional<std::size_t> size = Decimal(std::string_view(header).substr(44, 8));
    if (!size) return ftp_result::kLocalFile;
    if (*size > kTransferFileLimit) return ftp_result::kTooLarge;
    if (*size > file.size()) return ftp_result::kLocalFile;
    uploadSize = *size;
  }

  std::string result;
  bool connected = false;
  {
    std::lock_guard lock(transferLock_);
    CloseOnExit closer(client_);
    if (client_.State() != socket_state::kConnected) {
      client_.SetHost(Global(gv::kSvrURL));
      client_.SetPort(Global(gv::kFtpPort));
      try {
        client_.Connect();
      } catch (const ConversionError&) {
        // A "FtpPort" that is no port: no connection.
      }
    }
    connected = client_.State() == socket_state::kConnected;
    if (connected) result = Transfer(request, header, file, uploadSize);
  }
  // Sent after the lock is released: the notification waits for the UI thread, which may
  // itself be waiting for the lock.
  Notify(notify::kState, connected ? notify::kIconColor : notify::kIconBlack);
  return connected ? result : ftp_result::kNoConnection;
}

std::string TFrameFtpSmsGw::Transfer(const TransferRequest& request, const std::string& header,
                                     const std::string& file, std::size_t uploadSize) {
  // Cleared first so that a deadline left by an earlier download cannot cut short this transfer's
  // waits.
  deadline_.reset();
  std::this_thread::sleep_for(startDelay_);
  if (!SendAll(client_, header)) return ftp_result::kSendFailed;
  switch (header[1]) {
    case '0':
      return Upload(file, uploadSize);
    case '1':
      // Set only after the header has been sent, so the download's overall budget counts from
      // here.
      deadline_ = std::chrono::steady_clock::now() + downloadLimit_;
      return Download(std::string(Trim(request.localPath, " ")));
    default:
      return ftp_result::kBadDirection;
  }
}

std::string TFrameFtpSmsGw::Upload(const std::string& file, std::size_t size) {
  std::string offsetText;
  // The server starts with an 8-byte decimal offset; "00002048" resumes at byte 2048, skipping two
  // chunks. A piece that ended short is still parsed as whatever arrived.
  const Piece piece = ReadPiece(8, offsetText);
  if (piece == Piece::kTimedOut) return ftp_result::kNoAnswer;
  const std::optional<std::size_t> offset = Decimal(offsetText);
  if (!offset) return ftp_result::kBadAnswer;

  // Example: size 2500 from offset 0 sends 1024, 1024 and 452 bytes; an offset at or past the size
  // sends only the end marker.
  for (std::size_t at = *offset; at < size; at += kChunk) {
    const std::size_t length = std::min(kChunk, size - at);
    if (!SendAll(client_, std::string_view(file).substr(at, length)))
      return ftp_result::kSendFailed;
  }
  if (!SendAll(client_, kEndMarker)) return ftp_result::kSendFailed;

  if (!WaitForAnswer()) return ftp_result::kNoAnswer;
  // The final answer is a single receive of up to kTransferFileLimit bytes, cut at its first NUL.
  std::string answer(kTransferFileLimit, '\0');
  const int got = client_.Receive(answer.data(), static_cast<int>(answer.size()));
  answer.resize(static_cast<std::size_t>(std::max(got, 0)));
  if (const std::size_t zero = answer.find('\0'); zero != std::string::npos) answer.resize(zero);
  // An end of the stream or a reset instead of the answer: the server may not have kept the
  // file, and an empty text would read as an answer.
  return answer.empty() ? ftp_result::kNoFinalAnswer : answer;
}

std::string TFrameFtpSmsGw::Download(const std::string& localPath) {
  std::string status;
  // Two decimal bytes of status, where 0 is a refusal.
  if (ReadPiece(2, status) == Piece::kTimedOut) return ftp_result::kNoAnswer;
  const std::optional<std::size_t> statusValue = Decimal(status);
  if (!statusValue) return ftp_result::kBadAnswer;
  if (*statusValue == 0) return ftp_result::kRefused;

  std::string descriptor;
  if (ReadPiece(48, descriptor) == Piece::kTimedOut) return ftp_result::kNoAnswer;
  // Bytes 40 to 47 of the descriptor hold the length; a descriptor of 40 bytes or fewer is not
  // understood.
  const std::optional<std::size_t> length =
      descriptor.size() > 40 ? Decimal(std::string_view(descriptor).substr(40, 8)) : std::nullopt;
  if (!length) return ftp_result::kBadAnswer;
  // Refused before the acknowledgement: the file buffer holds no more.
  if (*length > kTransferFileLimit) return ftp_result::kTooLarge;
  if (!SendAll(client_, kAcknowledgement)) return ftp_result::kSendFailed;

  std::string bytes(*length, '\0');
  std::size_t have = 0;
  while (have < bytes.size()) {
    if (!WaitForAnswer()) return ftp_result::kNoAnswer;
    const std::size_t ask = std::min(kChunk, bytes.size() - have);
    const int got = client_.Receive(bytes.data() + have, static_cast<int>(ask));
    // A closed or failed stream ends the download with kIncomplete before anything is written.
    if (got <= 0) return ftp_result::kIncomplete;
    have += static_cast<std::size_t>(got);
  }
  return WriteLocalFile(localPath, bytes) ? ftp_result::kDownloaded : ftp_result::kLocalFile;
}

bool TFrameFtpSmsGw::WaitForAnswer() {
  // Example: a 10 s wait with 3.2 s left before the deadline waits 3.2 s; once the deadline has
  // passed it returns false without waiting.
  auto wait = std::chrono::duration_cast<std::chrono::microseconds>(answerWait_);
  if (deadline_) {
    const auto left =
        std::chrono::ceil<std::chrono::microseconds>(*deadline_ - std::chrono::steady_clock::now());
    if (left <= left.zero()) return false;
    wait = std::min(wait, left);
  }
  const auto us = wait.count();
  return WaitReadable(client_.Handle(), static_cast<long>(us / 1000000),
                      static_cast<long>(us % 1000000)) == 1;
}

TFrameFtpSmsGw::Piece TFrameFtpSmsGw::ReadPiece(std::size_t count, std::string& out) {
  out.assign(count, '\0');
  std::size_t have = 0;
  while (have < count) {
    if (!WaitForAnswer()) return Piece::kTimedOut;
    const int got = client_.Receive(out.data() + have, static_cast<int>(count - have));
    if (got <= 0) break;
    have += static_cast<std::size_t>(got);
  }
  out.resize(have);
  // kEnded leaves `out` holding the bytes that arrived before the stream closed or failed.
  return have == count ? Piece::kComplete : Piece::kEnded;
}

}  // namespace vedra
