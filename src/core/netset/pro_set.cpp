#include "netset/pro_set.h"

#include <filesystem>

namespace vedra::netset {

TransferRequest FormRequest(const char* direction, const std::string& remoteName,
                            const std::string& localPath) {
  TransferRequest r;
  r.kind = "0";
  r.direction = direction;
  r.flagA = "0";
  r.flagB = "0";
  r.remoteName = remoteName;
  r.identity = "23001155798wlodl";
  r.time = "20100506134820";
  r.code = "00000000";
  r.reserve = std::string(48, '0');
  r.localPath = localPath;
  return r;
}

std::string Download(const std::string& remoteName, const std::string& localPath,
                     const Transfer& transfer) {
  if (remoteName.empty() || localPath.empty()) return kDownloadBoxEmpty;
  TransferRequest request = FormRequest("1", remoteName, localPath);
  request.size = "24";
  return transfer(request);
}

std::string Upload(const std::string& localFile, const std::string& remoteName,
                   const Transfer& transfer) {
  if (localFile.empty() || remoteName.empty()) return kUploadBoxEmpty;
  TransferRequest request = FormRequest("0", remoteName, localFile);
  std::error_code ec;
  if (std::filesystem::is_regular_file(localFile, ec)) {
    const auto size = std::filesystem::file_size(localFile, ec);
    if (!ec) request.size = std::to_string(size);
  }
  return transfer(request);
}

}  // namespace vedra::netset
