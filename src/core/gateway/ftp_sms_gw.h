#pragma once
// The file transfer client: moves one file of at most 131072 bytes to or from the server over
// a connection of its own ("SvrURL":"FtpPort"). A 138-byte header, then for an upload the
// file's bytes from the server's start offset in chunks of 1024 and the end marker
// "**TEOF**"; for a download a status, a 48-byte descriptor with the length, an
// acknowledgement and the file's bytes. Every answer of the server has 10 seconds to begin, and
// a whole download 60 seconds, so that a server dripping its bytes cannot hold it for hours.
#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "gateway/transfer_header.h"
#include "gateway/wsockets.h"

namespace vedra {

class TGlobalVar;

// Results of TransferFile; an upload that finishes gives the server's final answer instead.
namespace ftp_result {
inline constexpr const char* kDownloaded = "00";  // the file was written
inline constexpr const char* kNoConnection = "01";
inline constexpr const char* kSendFailed = "02";     // header, data, end marker or acknowledgement
inline constexpr const char* kNoAnswer = "03";       // no answer within the wait, or the download
                                                     // took longer than its overall limit
inline constexpr const char* kBadDirection = "04";   // neither "0" nor "1"
inline constexpr const char* kRefused = "05";        // the server refused the download
inline constexpr const char* kTooLarge = "06";       // more than 131072 bytes; nothing sent/written
inline constexpr const char* kIncomplete = "07";     // the download ended early; nothing written
inline constexpr const char* kBadAnswer = "08";      // status, offset or length not understood
inline constexpr const char* kLocalFile = "09";      // local file unreadable or unwritable, or a
                                                     // size that is no number or exceeds the file
inline constexpr const char* kNoFinalAnswer = "10";  // the upload's connection ended (closed or
                                                     // reset) before the server's final answer
}  // namespace ftp_result

class TFrameFtpSmsGw {
 public:
  // Uses `globals` for "SvrURL" and "FtpPort", or the process's table when null.
  explicit TFrameFtpSmsGw(TGlobalVar* globals = nullptr);
  TFrameFtpSmsGw(const TFrameFtpSmsGw&) = delete;
  TFrameFtpSmsGw& operator=(const TFrameFtpSmsGw&) = delete;

  // Blocks until the transfer has ended; transfers on one object run one after the other. The
  // main window gets "iconColor" when the connection was made, "iconBlack" when not.
  std::string TransferFile(const TransferRequest& request);

  // How long each answer of the server may take to begin (10 s by default).
  void SetAnswerWait(std::chrono::milliseconds wait) { answerWait_ = wait; }
  // How long a whole download may take, header to last byte (60 s by default); past it the
  // transfer ends with "03" like a server that does not answer.
  void SetDownloadLimit(std::chrono::milliseconds limit) { downloadLimit_ = limit; }
  // The pause between connecting and sending the header (200 ms by default).
  void SetStartDelay(std::chrono::milliseconds delay) { startDelay_ = delay; }

 private:
  enum class Piece { kComplete, kEnded, kTimedOut };

  std::string Transfer(const TransferRequest& request, const std::string& header,
                       const std::string& file, std::size_t uploadSize);
  std::string Upload(const std::string& file, std::size_t size);
  std::string Download(const std::string& localPath);
  bool WaitForAnswer();
  // Receives up to `count` bytes into `out`, waiting for each part.
  Piece ReadPiece(std::size_t count, std::string& out);
  std::string Global(const char* name) const;

  TGlobalVar* globals_;
  std::chrono::milliseconds answerWait_{10000};
  std::chrono::milliseconds startDelay_{200};
  std::chrono::milliseconds downloadLimit_{60000};
  // When set, no wait for the server reaches past it.
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  std::mutex transferLock_;
  TWTCPClient client_;
};

}  // namespace vedra
