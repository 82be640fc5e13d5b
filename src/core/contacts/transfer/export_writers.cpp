#include "contacts/transfer/export_writers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>

#include "contacts/transfer/xls_writer.h"
#include "platform/codec.h"

namespace vedra::transfer {
namespace {

// The columns of telephone numbers: 联系人电话, 家庭电话, 公司电话, 公司传真.
bool IsPhoneColumn(std::size_t column) {
  return column == 2 || column == 7 || column == 9 || column == 10;
}

// A value a spreadsheet program would take for a formula and run: "=HYPERLINK(...)", "+1+2",
// "@SUM(A1)", "-2+3" (a lone "-", the sex of an unknown contact, is only text).
bool FormulaLike(const std::string& value) {
  if (value.empty()) return false;
  return value.front() == '=' || value.front() == '+' || value.front() == '@' ||
         (value.front() == '-' && value.size() > 1);
}

// Whether a spreadsheet program that opens the file must be told to keep the value as text. It
// reads a cell of digits as a number: "01066667777" loses the trunk 0 of the landline,
// "+8613800138000" its "+", and a number keeps only 15 digits. So every telephone number is text,
// and so is a digit string elsewhere that the number would change: one with a leading zero or with
// more than 15 digits. A value holding a quote or a line break is never read as a number.
bool KeepAsText(std::size_t column, const std::string& value) {
  if (value.empty() || value.find_first_of("\r\n") != std::string::npos) return false;
  // Whatever it holds, a value that looks like a formula is written as text, so that opening the
  // file never runs one.
  if (FormulaLike(value)) return true;
  if (value.find('"') != std::string::npos) return false;
  if (IsPhoneColumn(column)) return true;
  const bool digits =
      std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
  return digits && ((value.size() > 1 && value.front() == '0') || value.size() > 15);
}

std::string CsvValue(const std::string& value) {
  const bool quote = value.find_first_of(",\"\r\n") != std::string::npos ||
                     (!value.empty() && (value.front() == ' ' || value.back() == ' '));
  if (!quote) return value;
  std::string out = "\"";
  for (const char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// A text formula ="..." is the one way a CSV file can say "text" that spreadsheet programs
// honour; the import reads it back as the value inside. Written as they write it, bare, unless
// a comma or a quote in the value needs the quotes of the CSV file around it. Quotes inside the
// formula's text are doubled, so a value that looks like a formula stays text whatever it holds.
std::string CsvTextFormula(const std::string& value) {
  std::string formula = "=\"";
  for (const char c : value) {
    if (c == '"') formula += '"';
    formula += c;
  }
  formula += '"';
  return value.find_first_of(",\"") == std::string::npos ? formula : CsvValue(formula);
}

std::string HtmlEscaped(const std::string& utf8) {
  std::string out;
  for (const char c : utf8) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string RtfEscaped(const std::string& gbk) {
  std::string out;
  for (const char16_t u : Utf16FromGbk(gbk)) {
    if (u == '\\' || u == '{' || u == '}') {
      out += '\\';
      out += static_cast<char>(u);
    } else if (u == '\n' || u == '\r' || u == '\t') {
      out += ' ';
    } else if (u < 0x80) {
      out += static_cast<char>(u);
    } else {
      // RTF takes a UTF-16 unit as a signed decimal, with "?" for readers without Unicode.
      out += "\\u" + std::to_string(static_cast<std::int16_t>(u)) + "?";
    }
  }
  return out;
}

bool WriteAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string TempName(const std::string& path) {
  std::random_device rd;
  const std::filesystem::path p(path);
  return (p.parent_path() / ("." + p.filename().string() + ".tmp" + std::to_string(rd()))).string();
}

bool WriteXlsx(const std::vector<ExportRow>& rows, const std::string& path) {
  lxw_workbook* workbook = workbook_new(path.c_str());
  if (!workbook) return false;
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, FromGbk(Text("联系人")).c_str());
  bool ok = sheet != nullptr;
  const auto putRow = [&](lxw_row_t r, const ExportRow& cells) {
    for (lxw_col_t c = 0; c < kExportColumns && ok; ++c)
      if (!cells[c].empty())
        ok =
            worksheet_write_string(sheet, r, c, FromGbk(cells[c]).c_str(), nullptr) == LXW_NO_ERROR;
  };
  if (ok) putRow(0, ExportTitles());
  for (std::size_t r = 0; r < rows.size() && ok; ++r)
    putRow(static_cast<lxw_row_t>(r + 1), rows[r]);
  return workbook_close(workbook) == LXW_NO_ERROR && ok;
}

}  // namespace

std::string CsvText(const std::vector<ExportRow>& rows, bool utf8) {
  std::string out = utf8 ? "\xEF\xBB\xBF" : "";
  const auto putRow = [&](const ExportRow& row, bool heading) {
    std::string line;
    for (std::size_t c = 0; c < kExportColumns; ++c) {
      if (c) line += ',';
      line += !heading && KeepAsText(c, row[c]) ? CsvTextFormula(row[c]) : CsvValue(row[c]);
    }
    out += (utf8 ? FromGbk(line) : line) + "\r\n";
  };
  putRow(ExportTitles(), true);
  for (const ExportRow& row : rows) putRow(row, false);
  return out;
}

std::string HtmlText(const std::vector<ExportRow>& rows) {
  std::string out =
      "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" +
      FromGbk(Text("联系人")) +
      "</title>\n<style>table{border-collapse:collapse}th,td{border:1px solid #999;"
      "padding:2px 6px;white-space:nowrap}th{background:#eee}td.t{mso-number-format:\"\\@\"}"
      "</style>\n</head>\n<body>\n"
      "<table>\n<thead>\n<tr>";
  for (const std::string& title : ExportTitles())
    out += "<th>" + HtmlEscaped(FromGbk(title)) + "</th>";
  out += "</tr>\n</thead>\n<tbody>\n";
  for (const ExportRow& row : rows) {
    out += "<tr>";
    // A cell of text: the class gives it the text number format "@" for one spreadsheet
    // program, sdnum (language, format, "@") for another; browsers ignore both.
    for (std::size_t c = 0; c < kExportColumns; ++c)
      out += (KeepAsText(c, row[c]) ? "<td class=\"t\" sdnum=\"2052;0;@\">" : "<td>") +
             HtmlEscaped(FromGbk(row[c])) + "</td>";
    out += "</tr>\n";
  }
  return out + "</tbody>\n</table>\n</body>\n</html>\n";
}

std::string RtfText(const std::vector<ExportRow>& rows) {
  std::string out =
      "{\\rtf1\\ansi\\ansicpg936\\deff0\\uc1{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\n"
      "\\f0\\fs20\n";
  std::string rowStart = "\\trowd\\trgaph60";
  for (std::size_t c = 1; c <= kExportColumns; ++c)
    rowStart += "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx" +
                std::to_string(c * 1440);
  const auto putRow = [&](const ExportRow& row, bool heading) {
    out += rowStart + "\n";
    for (std::size_t c = 0; c < kExportColumns; ++c) {
      // RTF has no number format for a cell. A spreadsheet program that opens or pastes the
      // table takes a cell's text, hidden characters included, as if typed; hidden ="..."
      // around a number makes that a text formula, while a word processor shows the number
      // alone.
      // A quote inside the formula's text is doubled by a hidden second quote.
      const bool text = !heading && KeepAsText(c, row[c]);
      std::string value = RtfEscaped(row[c]);
      if (text) {
        std::string doubled;
        for (const char ch : value)
          doubled += ch == '"' ? std::string("\"{\\v \"}") : std::string(1, ch);
        value = "{\\v =\"}" + doubled + "{\\v \"}";
      }
      out += std::string("\\pard\\intbl") + (heading ? "\\b " : " ") + value +
             (heading ? "\\b0" : "") + "\\cell\n";
    }
    out += "\\row\n";
  };
  putRow(ExportTitles(), true);
  for (const ExportRow& row : rows) putRow(row, false);
  return out + "\\pard\n}\n";
}

std::string ExportContacts(const std::vector<ExportRow>& rows, ExportFormat format,
                           const std::string& path) {
  const std::string temp = TempName(path);
  bool written = false;
  if (format == ExportFormat::Xlsx) {
    written = WriteXlsx(rows, temp);
  } else {
    std::string data;
    switch (format) {
      case ExportFormat::Csv:
        data = CsvText(rows, false);
        break;
      case ExportFormat::CsvUtf8:
        data = CsvText(rows, true);
        break;
      case ExportFormat::Html:
        data = HtmlText(rows);
        break;
      case ExportFormat::Rtf:
        data = RtfText(rows);
        break;
      case ExportFormat::Xls: {
        std::optional<std::string> workbook = XlsWorkbook(rows);
        if (!workbook)
          return Text("联系人超过65535个，Excel 97-2003工作簿放不下，请导出为xlsx或csv文件");
        data = std::move(*workbook);
        break;
      }
      case ExportFormat::Xlsx:
        break;
    }
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      written = WriteAll(fd, data) && ::fsync(fd) == 0;
      written = ::close(fd) == 0 && written;
    }
  }
  if (written && std::rename(temp.c_str(), path.c_str()) == 0) return {};
  std::remove(temp.c_str());
  return Text("导出失败：无法写入文件 ") + ToGbk(path);
}

}  // namespace vedra::transfer
