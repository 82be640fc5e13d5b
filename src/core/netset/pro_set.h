#pragma once
// The network settings form's two rows: a download and an upload through the file transfer
// client, with the header values the form always sends. The form only collects the boxes and
// shows the message these functions return.
#include <functional>
#include <optional>
#include <string>

#include "gateway/transfer_header.h"

namespace vedra::netset {

// The file dialog's filter list of the upload row, as pairs of caption and pattern.
inline constexpr const char* kUploadFilter =
    "bmp|*.bmp|txt|*.txt|jpg|*.jpg|gif|*.gif|png|*.png|amr|*.amr|mid|*.mid|plain|*.plain";

// The messages for an empty box.
inline constexpr const char* kDownloadBoxEmpty = "NULL";
inline constexpr const char* kUploadBoxEmpty = "the input file is empty";

// The request the form sends: kind "0", flags "0", identity, time, code and a reserve of 48
// "0". `direction` is "0" (upload) or "1" (download). Texts are GBK; the local path is a path
// of this system.
TransferRequest FormRequest(const char* direction, const std::string& remoteName,
                            const std::string& localPath);

using Transfer = std::function<std::string(const TransferRequest&)>;

// "DownLoad": the remote name from Edit1, the local path from Edit2. The message to show:
// "NULL" when a box is empty (nothing is sent), else the transfer's result.
std::string Download(const std::string& remoteName, const std::string& localPath,
                     const Transfer& transfer);

// "UpLoad": the chosen file and the remote name from Edit3. "the input file is empty" when a box
// is empty; otherwise the transfer's result, the size being the file's length (left empty when
// it cannot be read, which the transfer answers as an unreadable local file).
std::string Upload(const std::string& localFile, const std::string& remoteName,
                   const Transfer& transfer);

// What the form shows for the message `result` of a row (`upload` for "UpLoad"): the message
// itself first, then what it means, e.g. "00  下载完成，文件已保存". The file transfer client's
// results "00" to "10", and the two empty-box messages, each have their meaning; any other
// text of an upload is the server's own final answer and is shown as such. GBK.
std::string ResultMessage(const std::string& result, bool upload);

}  // namespace vedra::netset
