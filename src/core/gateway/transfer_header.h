#pragma once
// The request of a file transfer and its fixed-width 138-byte header.
#include <cstddef>
#include <string>

namespace vedra {

inline constexpr std::size_t kTransferHeaderSize = 138;
// The most bytes a file sent or received may have.
inline constexpr std::size_t kTransferFileLimit = 131072;

struct TransferRequest {
  std::string kind = "0";   // header byte 0
  std::string direction;    // header byte 1: "0" upload, "1" download
  std::string flagA = "0";  // header byte 2
  std::string flagB = "0";  // header byte 3
  std::string remoteName;   // bytes 4 to 43: the file's name on the server
  std::string size;         // bytes 44 to 51: an upload's length in bytes, decimal
  std::string identity;     // bytes 52 to 67
  std::string time;         // bytes 68 to 81, 14 digits
  std::string code;         // bytes 82 to 89
  std::string reserve;      // bytes 90 to 137
  std::string localPath;    // read for an upload, written for a download
};

// The header: the four single characters as they are (a space for an empty one), every text
// field left-aligned and filled with spaces, a longer value cut to its width without
// splitting a double-byte character.
std::string BuildTransferHeader(const TransferRequest& request);

}  // namespace vedra
