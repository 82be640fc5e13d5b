#pragma once
#include <QLabel>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace vedra {

// A text link that turns red and underlined under the mouse and is blue otherwise.
class LinkLabel : public QLabel {
  Q_OBJECT
 public:
  LinkLabel(const QString& text, QWidget* parent);
 signals:
  void clicked();

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void SetHover(bool hover);
};

// The login panel `PanLogin`: number box, password box, "remember" check box, login button, the
// two links and the hidden progress panel `MainPanel`.
class LoginPanel : public QWidget {
  Q_OBJECT
 public:
  explicit LoginPanel(QWidget* parent);

  QComboBox* numberBox() const { return e_isdn_; }
  QLineEdit* passwordBox() const { return e_passwd_; }
  QCheckBox* rememberBox() const { return mem_isdn_; }
  QPushButton* loginButton() const { return BitBtn1_; }
  QWidget* progressPanel() const { return MainPanel_; }
  LinkLabel* registerLink() const { return register_; }
  LinkLabel* passwordLink() const { return getPassword_; }

 private:
  QComboBox* e_isdn_;
  QLineEdit* e_passwd_;
  QCheckBox* mem_isdn_;
  QPushButton* BitBtn1_;
  LinkLabel* register_;
  LinkLabel* getPassword_;
  QWidget* MainPanel_;
};

}  // namespace vedra
