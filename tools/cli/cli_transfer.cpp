// "vedra-cli import FILE" and "vedra-cli export FILE": the contact import and export for
// scripts, with the texts the wizard shows.
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/global_var.h"
#include "cli.h"
#include "contacts/transfer/contact_import.h"
#include "contacts/transfer/export_table.h"
#include "contacts/transfer/export_writers.h"
#include "contacts/transfer/import_file.h"
#include "gateway/tcp_sms_gw.h"
#include "localdata/local_store.h"
#include "platform/codec.h"

namespace vedra::cli {
namespace {

using namespace vedra::transfer;

// Parses the options, reads the file, then imports the rows through both the gateway and the local
// store; exit 2 is a usage error, and 1 means a read, encoding or store failure, or that not every
// row was imported.
int RunImport(Context& ctx, const std::vector<std::string>& args) {
  ReadOptions options;
  std::string file;
  // A missing or empty --isdn is a usage error before any argument is looked at, and the loop
  // stops at the first problem.
  bool usage = !ctx.isdn || ctx.isdn->empty();
  for (std::size_t i = 0; i < args.size() && !usage; ++i) {
    // An --encoding with no following word does not match here, so it is taken as the file name
    // like any other word.
    if (args[i] == "--encoding" && i + 1 < args.size()) {
      const std::string name = args[++i];
      // Names compare without regard to case, so "GBK" and "Utf8" are accepted; any other name is
      // a usage error.
      if (strcasecmp(name.c_str(), "gbk") == 0)
        options.encoding = TextEncoding::Gbk;
      else if (strcasecmp(name.c_str(), "utf-8") == 0 || strcasecmp(name.c_str(), "utf8") == 0)
        options.encoding = TextEncoding::Utf8;
      else
        usage = true;
    } else if (file.empty()) {
      file = args[i];
    } else {
      usage = true;
    }
  }
  if (usage || file.empty()) {
    std::fprintf(stderr,
                 "usage: vedra-cli [--home DIR] [--server HOST:PORT] --isdn N import "
                 "[--encoding gbk|utf-8] FILE\n");
    return 2;
  }
  const ImportRows rows = ReadImportFile(file, options);
  if (!rows.ok()) {
    std::fprintf(stderr, "vedra-cli: %s\n", FromGbk(rows.error).c_str());
    return 1;
  }
  // The wizard shows both readings and lets the user choose; a script has to say which it means.
  if (rows.encodingUncertain) {
    std::fprintf(stderr,
                 "vedra-cli: 无法确定文件是GBK还是UTF-8编码，请用 --encoding gbk 或 --encoding "
                 "utf-8 指定\n");
    return 1;
  }
  try {
    TFrameLocalDataSmsGw store(ctx.programFolder);
    TFrameTcpSmsGw gateway(ctx.globals);
    ContactImport import(gateway, store, ToGbk(*ctx.isdn));
    const ImportOutcome outcome = import.Run(rows.rows);
    // The report is printed only when it has text; the summary line always follows.
    if (const std::string report = outcome.Report(); !report.empty()) PrintGbk(report);
    PrintGbk(outcome.Summary());
    // A partial import still prints its report and summary but exits 1.
    return outcome.imported == outcome.total ? 0 : 1;
  } catch (const LocalStoreError& e) {
    std::fprintf(stderr, "vedra-cli: %s\n", e.what());
    return 1;
  }
}

// The format by name, else by the file's extension.
std::optional<ExportFormat> FormatFor(const std::string& name, const std::string& path) {
  // A --format name gets a leading dot so it matches the same table as an extension: "csv-utf8"
  // becomes ".csv-utf8"; without it, "out.XLSX" yields ".XLSX", which the case-insensitive compare
  // maps to Xlsx.
  const std::string key =
      name.empty() ? std::filesystem::path(path).extension().string() : "." + name;
  const std::pair<const char*, ExportFormat> formats[] = {
      {".csv", ExportFormat::Csv},   {".csv-utf8", ExportFormat::CsvUtf8},
      {".htm", ExportFormat::Html},  {".html", ExportFormat::Html},
      {".rtf", ExportFormat::Rtf},   {".xls", ExportFormat::Xls},
      {".xlsx", ExportFormat::Xlsx},
  };
  for (const auto& [ext, format] : formats)
    if (strcasecmp(key.c_str(), ext) == 0) return format;
  // An unknown or missing extension falls back to CSV, while an unknown --format name yields
  // nothing, which RunExport reports as a usage error.
  return name.empty() ? std::optional(ExportFormat::Csv) : std::nullopt;
}

int RunExport(Context& ctx, const std::vector<std::string>& args) {
  std::string formatName, file;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // A trailing --format with no value is taken as the file name.
    if (args[i] == "--format" && i + 1 < args.size())
      formatName = args[++i];
    else if (file.empty())
      file = args[i];
    else
      file.clear(), i = args.size();
  }
  const std::optional<ExportFormat> format = FormatFor(formatName, file);
  if (file.empty() || !ctx.isdn || ctx.isdn->empty() || !format) {
    std::fprintf(stderr,
                 "usage: vedra-cli [--home DIR] --isdn N export [--format "
                 "csv|csv-utf8|htm|rtf|xls|xlsx] FILE\n");
    return 2;
  }
  try {
    TFrameLocalDataSmsGw store(ctx.programFolder);
    const std::vector<ExportRow> rows = CollectExportRows(store, ToGbk(*ctx.isdn));
    // The path written and printed is the one ExportFileName returns for FILE and the format.
    const std::string path = ExportFileName(file, *format);
    if (const std::string error = ExportContacts(rows, *format, path); !error.empty()) {
      std::fprintf(stderr, "vedra-cli: %s\n", FromGbk(error).c_str());
      return 1;
    }
    // On success prints the row count and the path, e.g. "12 contacts.csv".
    std::printf("%zu %s\n", rows.size(), path.c_str());
    return 0;
  } catch (const LocalStoreError& e) {
    std::fprintf(stderr, "vedra-cli: %s\n", e.what());
    return 1;
  }
}

}  // namespace
VEDRA_CLI_COMMAND(
    "import",
    "import [--encoding gbk|utf-8] FILE  add the contacts of a file on the gateway and locally",
    RunImport);
VEDRA_CLI_COMMAND("export", "export [--format F] FILE  write every local contact to a file",
                  RunExport);
}  // namespace vedra::cli
