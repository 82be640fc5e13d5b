#pragma once
// The file transfer server: a 138-byte header, then an upload (start offset, data, "**TEOF**",
// final answer) or a download (status, 48-byte descriptor, acknowledgement, data).
#include <optional>
#include <string>

#include "sim_state.h"
#include "tcp_server.h"

namespace vedra::gwsim {

constexpr std::size_t kFtpHeaderSize = 138;
constexpr std::size_t kFtpFileLimit = 131072;
constexpr int kDefaultOversizeDownload = 200000;

// Final answers of an upload.
inline constexpr const char* kUploadDone = "00000000";
inline constexpr const char* kUploadBadName = "00000096";  // the name would leave the folder
inline constexpr const char* kUploadBadSize = "00000003";  // size not a number or over the limit
inline constexpr const char* kUploadNoEndMarker = "00000004";
inline constexpr const char* kUploadNotStored = "00000099";  // the server could not write it

void ServeFtp(Connection& connection, SimState& state);

// The remote name as a file in folder, or nullopt when it is empty or would leave the folder.
std::optional<std::string> FilePathFor(const std::string& folder, const std::string& name);

}  // namespace vedra::gwsim
