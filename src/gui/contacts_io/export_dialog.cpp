/*
 * Lists the export formats as save-dialog filters and runs one export: collect the subscriber's
 * rows, ask for a path, map the chosen filter back to a format, write, then report. The chooser
 * decides both where the file comes from and how errors are shown.
 */
#include "contacts_io/export_dialog.h"

#include "contacts/transfer/export_table.h"
#include "contacts/transfer/export_writers.h"
#include "gbk.h"
#include "message_boxes.h"
#include "riser_window.h"

namespace vedra {
namespace {

using transfer::ExportFormat;

// Pairs a filter's display text with its format; the table's order is the dialog's order.
struct Entry {
  const char* filter;
  ExportFormat format;
};
const Entry kEntries[] = {
    {"Comma separated values (*.csv)", ExportFormat::Csv},
    {"HTML file (*.htm)", ExportFormat::Html},
    {"Rich Text Format (*.rtf)", ExportFormat::Rtf},
    {"Microsoft Excel Workbook (*.xls)", ExportFormat::Xls},
    {"CSV UTF-8, 带BOM (*.csv)", ExportFormat::CsvUtf8},
    {"Excel 工作簿 (*.xlsx)", ExportFormat::Xlsx},
};

}  // namespace

// Filters are joined with ";;", the separator Qt file dialogs split on.
QString ExportFilters() {
  QStringList filters;
  for (const Entry& e : kEntries) filters << QString::fromUtf8(e.filter);
  return filters.join(";;");
}

void RunContactExport(QWidget* parent, TFrameLocalDataSmsGw& store, const std::string& isdn,
                      const ExportChooser& chooser) {
  const std::vector<transfer::ExportRow> rows = transfer::CollectExportRows(store, isdn);
  QString chosenFilter;
  const QString filters = ExportFilters();
  const QString path = chooser ? chooser(filters, &chosenFilter)
                               : ChooseFileToSave(parent, QStringLiteral("导出联系人"),
                                                  QStringLiteral("联系人"), filters, &chosenFilter);
  if (path.isEmpty()) return;
  // Matching compares the whole filter text, so the two "*.csv" entries stay distinct; an
  // unmatched or empty choice falls back to Csv.
  ExportFormat format = ExportFormat::Csv;
  for (const Entry& e : kEntries)
    if (chosenFilter == QString::fromUtf8(e.filter)) format = e.format;
  const std::string file = transfer::ExportFileName(path.toStdString(), format);
  const std::string error = transfer::ExportContacts(rows, format, file);
  // With a chooser, errors become a notice instead of a warning box.
  if (!error.empty()) {
    if (chooser)
      ShowNotice(error);
    else
      Inform(parent, QStringLiteral("导出联系人"), Q(error), /*warning=*/true);
    return;
  }
  ShowNotice(QStringLiteral("已导出%1个联系人").arg(rows.size()));
}

}  // namespace vedra
