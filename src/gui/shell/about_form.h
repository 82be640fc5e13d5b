#pragma once
// "关于 Vedra": the product and its version, the service provider's web site and the legal
// notice. Created once at start and kept among the named objects as "FormReferenceVedra".
#include <QDialog>
#include <QIcon>
#include <QUrl>
#include <functional>

#include "app/shell_controller.h"

class QLabel;

namespace vedra {

class TFormReferenceVedra : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kSiteAddress = "http://sms.vedra.example/";

  // `appver` as configured; `open` shows a web page (by default the desktop's browser).
  explicit TFormReferenceVedra(const QString& appver, std::function<void(const QUrl&)> open = {},
                               QWidget* parent = nullptr);

  // Places the box centred on `mainWindow`, inside its screen. The box has no parent (it is made
  // before the main window and outlives it), so without this it would open centred on the screen.
  void CentreOn(const QWidget& mainWindow);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  std::function<void(const QUrl&)> open_;
  QLabel* Image1 = nullptr;
  QIcon icon_;  // the program's icon when the box was made, drawn when first shown
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
};

// Makes the box at start-up with the configured version, for the named object
// "FormReferenceVedra".
ServiceFactory AboutBoxFactory(ShellController& controller);

}  // namespace vedra
