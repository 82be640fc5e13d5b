/*
 * Builds the file transfer requests for the network settings form's download and upload rows and
 * turns each row's result into the text the form shows. Both rows first check their two boxes and
 * return a fixed message without sending anything when either is empty. Otherwise they fill a
 * request through FormRequest and pass it to the caller's `transfer` function, whose returned
 * string becomes the row's result. ResultMessage then pairs that result with its GBK meaning.
 */
#include "netset/pro_set.h"

#include <filesystem>

#include "gateway/ftp_sms_gw.h"
#include "platform/codec.h"

namespace vedra::netset {

TransferRequest FormRequest(const char* direction, const std::string& remoteName,
                            const std::string& localPath) {
  // Every field except direction, remote name, local path and size comes from the fixed literals
  // below, so each request the form sends carries the same header values.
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
  // The empty-box check comes before the request is built, so an empty box never reaches
  // `transfer`.
  if (remoteName.empty() || localPath.empty()) return kDownloadBoxEmpty;
  TransferRequest request = FormRequest("1", remoteName, localPath);
  // A download always carries this fixed size literal, whatever the remote file is.
  request.size = "24";
  return transfer(request);
}

std::string Upload(const std::string& localFile, const std::string& remoteName,
                   const Transfer& transfer) {
  if (localFile.empty() || remoteName.empty()) return kUploadBoxEmpty;
  TransferRequest request = FormRequest("0", remoteName, localFile);
  std::error_code ec;
  // When the path is not a regular file or its length cannot be read, `size` stays empty, and the
  // request is still handed to `transfer`.
  if (std::filesystem::is_regular_file(localFile, ec)) {
    const auto size = std::filesystem::file_size(localFile, ec);
    if (!ec) request.size = std::to_string(size);
  }
  return transfer(request);
}

std::string ResultMessage(const std::string& result, bool upload) {
  namespace r = ftp_result;
  const char* meaning = nullptr;
  if (result == kDownloadBoxEmpty)
    meaning = "请填写要下载的文件名（FileName）和保存位置（SaveAs）";
  else if (result == kUploadBoxEmpty)
    meaning = "请选择要上传的文件（FileName）并填写保存名称（SaveAs）";
  else if (result == r::kDownloaded && !upload)
    meaning = "下载完成，文件已保存";
  else if (result == r::kNoConnection)
    meaning = "无法连接文件服务器";
  else if (result == r::kSendFailed)
    meaning = "发送失败，连接已中断";
  else if (result == r::kNoAnswer)
    meaning = "服务器没有及时回答";
  else if (result == r::kBadDirection)
    meaning = "传输方向无效";
  else if (result == r::kRefused)
    meaning = "服务器拒绝了下载（文件不存在或不可下载）";
  else if (result == r::kTooLarge)
    meaning = "文件超过 128 KB，未传输";
  else if (result == r::kIncomplete)
    meaning = "下载未完成，文件未保存";
  else if (result == r::kBadAnswer)
    meaning = "服务器的回答无法识别";
  else if (result == r::kLocalFile)
    meaning = upload ? "无法读取要上传的文件" : "无法写入保存位置";
  else if (result == r::kNoFinalAnswer)
    meaning = "上传后连接中断，没有收到服务器的结果";
  // A known result is shown as the result, two spaces, then its meaning converted to GBK, for
  // example "00  下载完成，文件已保存".
  if (meaning) return result + "  " + Text(meaning);
  // An empty result gets a placeholder so that the line never ends bare after its prefix.
  const std::string& shown = result.empty() ? Text("（空）") : result;
  return (upload ? Text("上传结束，服务器的回答：") : Text("下载失败：")) + shown;
}

}  // namespace vedra::netset
