// Number formats and date serials as both workbook readers turn them into text: the same sheet
// saved as .xls and as .xlsx must give the same contact fields.
#include <gtest/gtest.h>

#include "contacts/transfer/workbook_rows.h"

namespace vedra::transfer {
namespace {

TEST(WorkbookDates, FormatCodesAndBuiltInIds) {
  struct Case {
    const char* code;
    NumberFormat format;
  } cases[] = {
      {"General", NumberFormat::Plain},
      {"0.00", NumberFormat::Plain},
      {"@", NumberFormat::Plain},
      {"\"m\"0", NumberFormat::Plain},  // a quoted letter is text, not a month
      {"yyyy-mm-dd", NumberFormat::Date},
      {"YYYY/MM/DD", NumberFormat::Date},
      {"[$-804]yyyy\"年\"m\"月\"d\"日\"", NumberFormat::Date},
      {"mmm-yy", NumberFormat::Date},
      {"h:mm AM/PM", NumberFormat::Time},
      {"mm:ss", NumberFormat::Time},
      {"[h]:mm", NumberFormat::Time},
      {"yyyy-mm-dd hh:mm:ss", NumberFormat::DateTime},
      {"0;[Red]yyyy-mm-dd", NumberFormat::Plain},  // only the section for positive numbers counts
  };
  for (const Case& c : cases) EXPECT_EQ(NumberFormatOfCode(c.code), c.format) << c.code;
  EXPECT_EQ(BuiltInNumberFormat(0), NumberFormat::Plain);
  EXPECT_EQ(BuiltInNumberFormat(14), NumberFormat::Date);
  EXPECT_EQ(BuiltInNumberFormat(20), NumberFormat::Time);
  EXPECT_EQ(BuiltInNumberFormat(22), NumberFormat::DateTime);
  EXPECT_EQ(BuiltInNumberFormat(31), NumberFormat::Date);  // yyyy"年"m"月"d"日" in Chinese Excel
  EXPECT_EQ(BuiltInNumberFormat(49), NumberFormat::Plain);  // "@"
}

TEST(WorkbookDates, SerialsAsText) {
  struct Case {
    double value;
    NumberFormat format;
    bool date1904;
    const char* text;
  } cases[] = {
      {32994, NumberFormat::Date, false, "1990-05-01"},
      {1, NumberFormat::Date, false, "1900-01-01"},
      {59, NumberFormat::Date, false, "1900-02-28"},
      {60, NumberFormat::Date, false, "1900-02-29"},  // the day the 1900 system invents
      {61, NumberFormat::Date, false, "1900-03-01"},
      {2958465, NumberFormat::Date, false, "9999-12-31"},
      {31532, NumberFormat::Date, true, "1990-05-01"},
      {32994.5208333333, NumberFormat::DateTime, false, "1990-05-01 12:30:00"},
      {0.999999999, NumberFormat::DateTime, false, "1900-01-01 00:00:00"},  // rounds up a day
      {0.75, NumberFormat::Time, false, "18:00:00"},
      {13912345678.0, NumberFormat::Date, false, "13912345678"},  // no date that far out
      {-1, NumberFormat::Date, false, "-1"},
      {32994, NumberFormat::Plain, false, "32994"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CellNumberText(c.value, c.format, c.date1904), c.text) << c.value;
}

}  // namespace
}  // namespace vedra::transfer
