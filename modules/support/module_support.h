#pragma once
// What the shipped modules share: text across the boundary to the core (GBK there, QString
// here), the program's service objects, and questions asked without a nested event loop.
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "contacts/dialogs/dialog_support.h"

class QWidget;
class IVedraHost;

namespace vedra::modules {

QString FromCore(const std::string& gbk);
std::string ToCore(const QString& text);

// The gateway client, the local store and the global variables of the running program, or
// nothing before start-up has made them (or after shutdown).
std::optional<DialogServices> CoreServices();

// Asks `text` with 是 and 否 in a window-modal box over `parent` and returns at once; `yes` runs
// when the user answers 是. The box goes away however it is closed.
void AskThenRun(QWidget* parent, const QString& title, const QString& text,
                std::function<void()> yes);

// The subscriber's record as the gateway lists it (FetchUserInfo's first record): its fourteen
// columns under their labels, in the record's order. Empty for a reply without a record.
std::vector<std::pair<QString, QString>> UserRecordRows(const std::string& reply);
// The labels of the fourteen columns, in order.
const std::vector<QString>& UserRecordLabels();

}  // namespace vedra::modules
