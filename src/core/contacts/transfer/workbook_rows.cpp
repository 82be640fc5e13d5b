#include "contacts/transfer/workbook_rows.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/codec.h"

namespace vedra::transfer {

std::string NumberText(double value) {
  char buffer[64];
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e17)
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
  else
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
  return buffer;
}

std::string NumberText(std::string_view written) {
  const std::string text(written);
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size()) return text;
  return NumberText(value);
}

void CarryDownGroupNames(std::vector<ImportRow>& rows) {
  std::string group;
  for (ImportRow& row : rows) {
    if (row[kGroupName].empty())
      row[kGroupName] = group;
    else
      group = row[kGroupName];
  }
}

std::string TooManyRowsMessage() { return Text("文件的行数超过100000行，请分成几个文件导入"); }

}  // namespace vedra::transfer
