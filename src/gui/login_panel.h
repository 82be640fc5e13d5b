#pragma once
#include <QLabel>
#include <QWidget>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;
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
// two links and the progress panel `MainPanel`, which takes the place of the boxes while a login
// is checked and loaded.
class LoginPanel : public QWidget {
  Q_OBJECT
 public:
  // Idle: the boxes. Checking: the progress panel with its running animation. Loading: besides,
  // "正在加载数据..." and the button "取消登录" (which Enter presses too).
  enum class State { Idle, Checking, Loading };

  explicit LoginPanel(QWidget* parent);

  void SetState(State state);
  State state() const { return state_; }
  // The label under the animation while loading ("正在加载数据..." and how far the copy is).
  void SetLoadingText(const QString& text);
  // The bar under the text: filled to `permille` thousandths, or running without a figure.
  void SetLoadingFill(std::optional<int> permille);
  QLabel* loadingLabel() const { return loadingLabel_; }

  QComboBox* numberBox() const { return e_isdn_; }
  QLineEdit* passwordBox() const { return e_passwd_; }
  QCheckBox* rememberBox() const { return mem_isdn_; }
  QPushButton* loginButton() const { return BitBtn1_; }
  QWidget* progressPanel() const { return MainPanel_; }
  LinkLabel* registerLink() const { return register_; }
  LinkLabel* passwordLink() const { return getPassword_; }
  QPushButton* cancelButton() const { return cancel_; }

 signals:
  // "登   录", or Enter in the number or password box.
  void loginClicked();
  void cancelClicked();
  void getPasswordClicked();
  void registerClicked();

 private:
  State state_ = State::Idle;
  QWidget* card_;
  QProgressBar* busy_;
  QLabel* loadingLabel_;
  QPushButton* cancel_;
  QComboBox* e_isdn_;
  QLineEdit* e_passwd_;
  QCheckBox* mem_isdn_;
  QPushButton* BitBtn1_;
  LinkLabel* register_;
  LinkLabel* getPassword_;
  QWidget* MainPanel_;
};

}  // namespace vedra
