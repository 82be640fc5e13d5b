#pragma once
// The search box of the header, `CheckIsdn`, with its clear button `btn_msg` on `Panel1`. It only
// reports what the user does; the contacts tab decides what follows.
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace vedra {

class ContactSearchBox : public QWidget {
  Q_OBJECT
 public:
  // The longest text the box takes. The box cuts nothing itself and never moves the caret: 17
  // characters hold a number typed with spaces ("138 0013 8000") or a long Chinese name, and a
  // longer paste is cut to them.
  static constexpr int kMaxLength = 17;

  explicit ContactSearchBox(QWidget* parent = nullptr);

  QLineEdit* edit() const { return CheckIsdn_; }
  QToolButton* clearButton() const { return btn_msg_; }
  // The border follows the theme colour.
  void SetColour(const QColor& theme);

 signals:
  void clicked();
  void changed(const QString& text);
  void exited();
  void clearClicked();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* CheckIsdn_;
  QToolButton* btn_msg_;
};

}  // namespace vedra
