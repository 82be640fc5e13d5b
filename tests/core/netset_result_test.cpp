#include <gtest/gtest.h>

#include "netset/pro_set.h"
#include "platform/codec.h"

using namespace vedra;

// What the network settings form shows for each result of its two rows: the result as the
// transfer gave it, then its meaning; the server's own answer to an upload is shown as its own.
TEST(NetsetResultMessage, EachResultKeepsItsCodeAndSaysWhatItMeans) {
  struct Case {
    std::string result;
    bool upload;
    const char* shown;  // UTF-8
  } cases[] = {
      {"00", false, "00  下载完成，文件已保存"},
      {"01", false, "01  无法连接文件服务器"},
      {"01", true, "01  无法连接文件服务器"},
      {"02", true, "02  发送失败，连接已中断"},
      {"03", false, "03  服务器没有及时回答"},
      {"04", false, "04  传输方向无效"},
      {"05", false, "05  服务器拒绝了下载（文件不存在或不可下载）"},
      {"06", true, "06  文件超过 128 KB，未传输"},
      {"07", false, "07  下载未完成，文件未保存"},
      {"08", false, "08  服务器的回答无法识别"},
      {"09", true, "09  无法读取要上传的文件"},
      {"09", false, "09  无法写入保存位置"},
      {"10", true, "10  上传后连接中断，没有收到服务器的结果"},
      {"NULL", false, "NULL  请填写要下载的文件名（FileName）和保存位置（SaveAs）"},
      {"the input file is empty", true,
       "the input file is empty  请选择要上传的文件（FileName）并填写保存名称（SaveAs）"},
      // An upload's final answer is the server's; "00" there is not the download's success.
      {"00000000", true, "上传结束，服务器的回答：00000000"},
      {"00", true, "上传结束，服务器的回答：00"},
      {"", true, "上传结束，服务器的回答：（空）"},
      {"socket closed", false, "下载失败：socket closed"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FromGbk(netset::ResultMessage(c.result, c.upload)), c.shown)
        << c.result << (c.upload ? " (upload)" : " (download)");
}
