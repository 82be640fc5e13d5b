#include "ftp_service.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/codec.h"
#include "reply_faults.h"

namespace fs = std::filesystem;

namespace vedra::gwsim {
namespace {
constexpr std::string_view kEndMarker = "**TEOF**";

std::string Trim(std::string_view text) {
  auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

std::string Digits8(std::size_t value) {
  char out[16];
  std::snprintf(out, sizeof out, "%08zu", value);
  return out;
}

std::optional<std::size_t> ParseSize(const std::string& text) {
  if (text.empty() || text.size() > 8 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return static_cast<std::size_t>(std::stoul(text));
}

std::size_t FileLength(const std::string& path) {
  std::error_code ec;
  auto size = fs::file_size(path, ec);
  return ec ? 0 : static_cast<std::size_t>(size);
}

// Every transfer is logged and recorded once: before its last write, so that whoever saw the
// transfer end (a test reading Transfers() after its client returned) also sees the record; on
// an early end of the connection, when it is dropped.
class TransferRecord {
 public:
  TransferRecord(SimState& state, FtpTransfer& t) : state_(state), t_(t) {}
  TransferRecord(const TransferRecord&) = delete;
  TransferRecord& operator=(const TransferRecord&) = delete;
  ~TransferRecord() { Done(); }

  void Done() {
    if (done_) return;
    done_ = true;
    // A download's answer is the status, then the name and the length: show status and length.
    const std::string& a = t_.answer;
    std::string outcome = a.size() > 42 ? a.substr(0, 2) + " " + a.substr(42) : a.empty() ? "-" : a;
    state_.Log(std::string("ftp ") + (t_.direction == '0' ? "upload " : "download ") +
               FromGbk(t_.remoteName) + " -> " + outcome);
    state_.Record(t_);
  }

 private:
  SimState& state_;
  FtpTransfer& t_;
  bool done_ = false;
};

// The final answer of a transfer.
void Answer(Connection& connection, TransferRecord& record, FtpTransfer& t, std::string answer) {
  t.answer = std::move(answer);
  record.Done();
  connection.WriteAll(t.answer);
}

void Upload(Connection& connection, SimState& state, FtpTransfer& t, TransferRecord& record) {
  auto target = FilePathFor(state.ftpFolder, t.remoteName);
  auto size = ParseSize(t.sizeField);
  std::string partial = state.ftpFolder + "/.partial/" + t.remoteName;
  // A refused upload is still answered in the protocol's order, so the client gets a final
  // answer instead of a broken connection; its bytes are read and dropped.
  const char* refusal = !target                          ? kUploadBadName
                        : !size || *size > kFtpFileLimit ? kUploadBadSize
                                                         : nullptr;
  std::size_t offset = 0;
  if (!refusal) {
    offset = FileLength(partial);
    if (offset >= *size) offset = 0;
  }
  t.startOffset = static_cast<long>(offset);
  if (!connection.WriteAll(Digits8(offset))) return;

  if (refusal) {
    std::string rest;
    connection.ReadUntil(rest, kEndMarker, kFtpFileLimit + kEndMarker.size());
    Answer(connection, record, t, refusal);
    return;
  }
  std::error_code ec;
  fs::create_directories(state.ftpFolder + "/.partial", ec);
  {
    std::ofstream out(partial, std::ios::binary | (offset ? std::ios::app : std::ios::trunc));
    if (!out) {
      Answer(connection, record, t, kUploadNotStored);
      return;
    }
    std::size_t missing = *size - offset;
    while (missing > 0) {
      // Kept as it arrives, so that an upload cut off here resumes where it stopped.
      std::string chunk = connection.ReadSome(std::min<std::size_t>(missing, 4096));
      if (chunk.empty()) return;
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      out.flush();
      t.received += chunk;
      missing -= chunk.size();
    }
  }
  std::string marker;
  connection.ReadExactly(marker, kEndMarker.size());
  t.endMarkerSeen = marker == kEndMarker;
  const char* answer = kUploadNoEndMarker;
  if (t.endMarkerSeen) {
    fs::rename(partial, *target, ec);
    answer = ec ? kUploadNotStored : kUploadDone;
  }
  Answer(connection, record, t, answer);
}

void Download(Connection& connection, SimState& state, FtpTransfer& t, TransferRecord& record,
              const FaultSetting& fault) {
  auto path = FilePathFor(state.ftpFolder, t.remoteName);
  std::string data;
  bool found = false;
  if (fault.fault == Fault::FtpOversizeDownload) {
    data.assign(fault.value > 0 ? fault.value : kDefaultOversizeDownload, 'A');
    found = true;
  } else if (path && fs::is_regular_file(*path) && FileLength(*path) <= 99999999) {
    std::ifstream in(*path, std::ios::binary);
    found = in.is_open();
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (!found) {
    Answer(connection, record, t, "00");
    return;
  }
  // The descriptor: the name in 40 characters, then the length in 8 digits.
  std::string name = t.remoteName.substr(0, 40);
  name.resize(40, ' ');
  t.answer = "01" + name + Digits8(data.size());
  if (!connection.WriteAll(t.answer)) return;
  std::string ack;
  if (!connection.ReadExactly(ack, 8)) return;
  record.Done();
  connection.WriteAll(data);
}
}  // namespace

std::optional<std::string> FilePathFor(const std::string& folder, const std::string& name) {
  // One plain name inside the folder: no separators, no "." or "..", nothing hidden.
  if (name.empty() || name[0] == '.' || name.find_first_of("/\\") != std::string::npos ||
      name.find('\0') != std::string::npos)
    return std::nullopt;
  return folder + "/" + name;
}

void ServeFtp(Connection& connection, SimState& state) {
  FtpTransfer t;
  if (!connection.ReadExactly(t.header, kFtpHeaderSize)) return;
  t.direction = t.header[1];
  t.remoteName = Trim(std::string_view(t.header).substr(4, 40));
  t.sizeField = Trim(std::string_view(t.header).substr(44, 8));
  const FaultSetting fault = state.fault();

  TransferRecord record{state, t};

  if (fault.fault == Fault::Delay &&
      !connection.stop().Sleep(fault.value > 0 ? fault.value : kDefaultDelayMs))
    return;
  if (fault.fault == Fault::CloseWithoutReply) return;
  if (t.direction == '0')
    Upload(connection, state, t, record);
  else if (t.direction == '1')
    Download(connection, state, t, record, fault);
}

}  // namespace vedra::gwsim
