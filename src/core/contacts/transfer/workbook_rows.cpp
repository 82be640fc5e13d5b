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

NumberFormat BuiltInNumberFormat(int id) {
  if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 54) ||
      id == 57 || id == 58)
    return NumberFormat::Date;
  if ((id >= 18 && id <= 21) || (id >= 32 && id <= 35) || (id >= 45 && id <= 47) || id == 55 ||
      id == 56)
    return NumberFormat::Time;
  if (id == 22) return NumberFormat::DateTime;
  return NumberFormat::Plain;
}

NumberFormat NumberFormatOfCode(std::string_view code) {
  bool year = false, day = false, month = false, hour = false, second = false;
  // Only the first section counts: the one for positive numbers, which dates are.
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == ';') break;
    if (c == '"') {
      const std::size_t close = code.find('"', i + 1);
      if (close == std::string_view::npos) break;
      i = close;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;  // the next character is shown as it stands (or is a fill or spacing character)
    } else if (c == '[') {
      const std::size_t close = code.find(']', i + 1);
      if (close == std::string_view::npos) break;
      // [h], [mm] and [ss] are elapsed times; [$-804], [Red] and [DBNum1] say nothing here.
      const std::string_view inner = code.substr(i + 1, close - i - 1);
      if (!inner.empty() && inner.find_first_not_of("hH") == std::string_view::npos) hour = true;
      if (!inner.empty() && inner.find_first_not_of("sS") == std::string_view::npos) second = true;
      if (!inner.empty() && inner.find_first_not_of("mM") == std::string_view::npos) second = true;
      i = close;
    } else {
      switch (c) {
        case 'y':
        case 'Y':
          year = true;
          break;
        case 'd':
        case 'D':
          day = true;
          break;
        case 'm':
        case 'M':
          month = true;
          break;
        case 'h':
        case 'H':
          hour = true;
          break;
        case 's':
        case 'S':
          second = true;
          break;
        default:
          break;
      }
    }
  }
  // An "m" is a month unless the code shows hours or seconds and no year or day.
  const bool date = year || day || (month && !hour && !second);
  const bool time = hour || second;
  if (date && time) return NumberFormat::DateTime;
  if (date) return NumberFormat::Date;
  if (time) return NumberFormat::Time;
  return NumberFormat::Plain;
}

namespace {

// Year, month and day of a count of days since 1970-01-01 (proleptic Gregorian calendar).
void CivilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
}

}  // namespace

std::string CellNumberText(double value, NumberFormat format, bool date1904) {
  if (format == NumberFormat::Plain || !std::isfinite(value) || value < 0 || value > 2958466)
    return NumberText(value);
  long long days = static_cast<long long>(std::floor(value));
  long long seconds = std::llround((value - static_cast<double>(days)) * 86400.0);
  if (seconds >= 86400) {
    ++days;
    seconds -= 86400;
  }
  char date[32] = "";
  if (!date1904 && days == 60) {
    // The 1900 date system counts a 29 February 1900 that never was.
    std::snprintf(date, sizeof date, "1900-02-29");
  } else {
    // Serial 1 is 1900-01-01 (or 1904-01-02); from serial 61 on the 1900 system counts from
    // 1899-12-30 because of the day above.
    long long sinceEpoch;
    if (date1904)
      sinceEpoch = days - 24107;  // 1904-01-01 is day 24107 before 1970-01-01
    else
      sinceEpoch = days - (days < 60 ? 25568 : 25569);
    long long y;
    unsigned m, d;
    CivilFromDays(sinceEpoch, y, m, d);
    std::snprintf(date, sizeof date, "%04lld-%02u-%02u", y, m, d);
  }
  char time[48];
  std::snprintf(time, sizeof time, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  switch (format) {
    case NumberFormat::Date:
      return date;
    case NumberFormat::Time:
      return time;
    default:
      return std::string(date) + " " + time;
  }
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
