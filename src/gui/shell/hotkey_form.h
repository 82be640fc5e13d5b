#pragma once
// "热键设置": the main-window hot key and the new-message hot key, each either its default or a
// combination captured by pressing it in the field.
#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vedra {

enum class HotKeyApplyResult {
  Registered,
  NotAHotKey,    // the field holds no combination: nothing was registered
  Refused,       // the desktop refused it, most likely another program holds it
  TakenByOther,  // the other hot key of this program answers to it: nothing was registered
  Unavailable,   // this desktop has no global hot keys
};

class TFormHotKeySet : public QDialog {
  Q_OBJECT

 public:
  // Hands "mainhotkeyset" / "newhotkeyset" and the value to the main window and says what came
  // of it.
  using Apply = std::function<HotKeyApplyResult(const char* setting, const std::string& value)>;
  // Confirms a registration: the main group in a notice, the new-message group in a box.
  using Confirm = std::function<void(bool mainGroup)>;
  // `unavailableReason` non-empty: the desktop has no global hot keys; the dialog says so and
  // changes nothing.
  TFormHotKeySet(Apply apply, const QString& unavailableReason = {}, QWidget* parent = nullptr,
                 Confirm confirm = {});

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Enter submits the group that has the focus; Esc closes.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct Group {
    QRadioButton* useDefault;
    QRadioButton* useCustom;
    QLabel* defaultText;
    QLineEdit* field;
    QPushButton* submit;
    const char* setting;
    bool main;
  };
  QWidget* BuildGroup(Group& g, const QString& title, const char* defaultName,
                      const QString& defaultText, const char* customName, const char* fieldName,
                      const char* submitName);
  void Submit(const Group& g);

  Apply apply_;
  Confirm confirm_;
  Group main_{};
  Group new_{};
  QLabel* LabelError = nullptr;
};

}  // namespace vedra
