#pragma once
// The contacts an export writes: every local contact of the subscriber, in eleven columns of at
// most 20 bytes each, group by group.
#include <array>
#include <string>
#include <vector>

namespace vedra {
class TFrameLocalDataSmsGw;
}

namespace vedra::transfer {

inline constexpr std::size_t kExportColumns = 11;
inline constexpr std::size_t kExportWidth = 20;  // bytes of GBK, never splitting a character
using ExportRow = std::array<std::string, kExportColumns>;  // GBK

// The column titles, GBK: 组名称, 联系人姓名, 联系人电话, 备注, 性别, 邮箱地址, 家庭住址, 家庭电话,
// 公司地址, 公司电话, 公司传真.
const ExportRow& ExportTitles();

// The groups in stored order, each with its contacts (by name); then contacts whose group is
// no longer in the local store, with an empty group name, so that none is left out. Sex "1" is
// "男", "2" is "女", anything else "-". Every value is cut to 20 bytes.
std::vector<ExportRow> CollectExportRows(TFrameLocalDataSmsGw& store, const std::string& isdn);
// One contact's row (its fourteen stored columns, missing ones empty) under `groupName`, as
// CollectExportRows makes it: for exporting a chosen set of contacts.
ExportRow ExportRowOf(const std::string& groupName, const std::vector<std::string>& contact);

enum class ExportFormat { Csv, Html, Rtf, Xls, CsvUtf8, Xlsx };

// The extension a format's files get: csv, htm, rtf, xls, csv, xlsx.
const char* ExportExtension(ExportFormat format);
// The chosen file name, with "." and the extension appended unless it already ends in the
// extension (compared without regard to case).
std::string ExportFileName(const std::string& chosen, ExportFormat format);

}  // namespace vedra::transfer
