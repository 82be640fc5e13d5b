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

void Upload(Connection& connection, SimState& state, FtpTransfer& t) {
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
    t.answer = refusal;
    connection.WriteAll(t.answer);
    return;
  }
  std::error_code ec;
  fs::create_directories(state.ftpFolder + "/.partial", ec);
  {
    std::ofstream out(partial, std::ios::binary | (offset ? std::ios::app : std::ios::trunc));
    if (!out) {
      t.answer = kUploadNotStored;
      connection.WriteAll(t.answer);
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
  if (t.endMarkerSeen) {
    fs::rename(partial, *target, ec);
    t.answer = ec ? kUploadNotStored : kUploadDone;
  } else {
    t.answer = kUploadNoEndMarker;
  }
  connection.WriteAll(t.answer);
}

void Download(Connection& connection, SimState& state, FtpTransfer& t, const FaultSetting& fault) {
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
    t.answer = "00";
    connection.WriteAll(t.answer);
    return;
  }
  // The descriptor: the name in 40 characters, then the length in 8 digits.
  std::string name = t.remoteName.substr(0, 40);
  name.resize(40, ' ');
  t.answer = "01" + name + Digits8(data.size());
  if (!connection.WriteAll(t.answer)) return;
  std::string ack;
  if (!connection.ReadExactly(ack, 8)) return;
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

  struct RecordOnExit {
    SimState& state;
    FtpTransfer& t;
    ~RecordOnExit() {
      // A download's answer is the status, then the name and the length: show status and length.
      std::string outcome = t.answer.size() > 42 ? t.answer.substr(0, 2) + " " + t.answer.substr(42)
                            : t.answer.empty()   ? "-"
                                                 : t.answer;
      state.Log(std::string("ftp ") + (t.direction == '0' ? "upload " : "download ") +
                FromGbk(t.remoteName) + " -> " + outcome);
      state.Record(t);
    }
  } record{state, t};

  if (fault.fault == Fault::Delay &&
      !connection.stop().Sleep(fault.value > 0 ? fault.value : kDefaultDelayMs))
    return;
  if (fault.fault == Fault::CloseWithoutReply) return;
  if (t.direction == '0')
    Upload(connection, state, t);
  else if (t.direction == '1')
    Download(connection, state, t, fault);
}

}  // namespace vedra::gwsim
