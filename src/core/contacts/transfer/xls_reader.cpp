// .xls (BIFF) workbooks through FreeXL.
#include <freexl.h>

#include <memory>

#include "contacts/transfer/workbook_readers.h"
#include "contacts/transfer/workbook_rows.h"
#include "platform/codec.h"

namespace vedra::transfer {
namespace {

struct Closer {
  void operator()(const void* handle) const { freexl_close(handle); }
};

std::string CellText(const FreeXL_CellValue& cell) {
  switch (cell.type) {
    case FREEXL_CELL_INT:
      return std::to_string(cell.value.int_value);
    case FREEXL_CELL_DOUBLE:
      return NumberText(cell.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
      return cell.value.text_value ? ToGbk(cell.value.text_value) : std::string();
    default:
      return {};
  }
}

}  // namespace

ImportRows ReadXls(const std::string& path) {
  ImportRows result;
  const void* raw = nullptr;
  if (freexl_open(path.c_str(), &raw) != FREEXL_OK) {
    if (raw) freexl_close(raw);
    result.error = Text("无法读取Excel文件：文件已损坏、不完整或不是Excel 97-2003工作簿");
    return result;
  }
  std::unique_ptr<const void, Closer> handle(raw);
  unsigned int info = 0;
  if (freexl_get_info(raw, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
      info == FREEXL_BIFF_OBFUSCATED) {
    result.error = Text("Excel文件有密码保护，请先取消密码再导入");
    return result;
  }
  unsigned int rows = 0;
  unsigned short columns = 0;
  if (freexl_select_active_worksheet(raw, 0) != FREEXL_OK ||
      freexl_worksheet_dimensions(raw, &rows, &columns) != FREEXL_OK) {
    result.error = Text("Excel文件中没有可读的工作表");
    return result;
  }
  if (rows > kMaxImportRows + 1) {
    result.error = TooManyRowsMessage();
    return result;
  }
  // The used range ends at the last row with a cell in columns 1 to 11.
  std::vector<ImportRow> data;
  std::size_t lastUsed = 0;
  for (unsigned int r = 1; r < rows; ++r) {
    ImportRow row;
    bool used = false;
    for (unsigned short c = 0; c < columns && c < kFieldCount; ++c) {
      FreeXL_CellValue cell;
      if (freexl_get_cell_value(raw, r, c, &cell) != FREEXL_OK) continue;
      row[c] = CellText(cell);
      used = used || !row[c].empty();
    }
    data.push_back(std::move(row));
    if (used) lastUsed = data.size();
  }
  data.resize(lastUsed);
  CarryDownGroupNames(data);
  result.rows = std::move(data);
  return result;
}

}  // namespace vedra::transfer
