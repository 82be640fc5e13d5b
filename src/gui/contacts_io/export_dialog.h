#pragma once
// "导出联系人(&E)...": every local contact of the signed-in subscriber to a file the user names.
#include <QString>
#include <functional>
#include <string>

class QWidget;

namespace vedra {

class TFrameLocalDataSmsGw;

// The save dialog's filters; the chosen one fixes the format (the four classic ones first).
QString ExportFilters();

// Collects the contacts, asks for the file (preset "联系人"), writes it through a temporary file
// and tells the user the result. `chooser` replaces the save dialog (tests): given the filters
// it returns the path and the chosen filter, or an empty path for a cancel.
using ExportChooser = std::function<QString(const QString& filters, QString* chosenFilter)>;
void RunContactExport(QWidget* parent, TFrameLocalDataSmsGw& store, const std::string& isdn,
                      const ExportChooser& chooser = {});

}  // namespace vedra
