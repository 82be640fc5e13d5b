#pragma once
// The subscriber's header `RzPanel2` at the top of the working pane: the avatar `Image2` under
// its transparent overlay `Label2`, the signed-in number `Labelisdn`, the new-message picture
// button `Image4` and the contacts search box.
#include <QWidget>

class QLabel;
class QToolButton;

namespace vedra {

class ContactSearchBox;

class HeaderPanel : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 81;
  static constexpr int kAvatarSize = 41;

  explicit HeaderPanel(QWidget* parent = nullptr);

  void SetNumber(const QString& number);
  QLabel* numberLabel() const { return Labelisdn_; }
  QLabel* avatarOverlay() const { return Label2_; }
  ContactSearchBox* searchBox() const { return search_; }

 public slots:
  void Image4Click();

 private:
  QLabel* Labelisdn_;
  QLabel* Label2_;
  QToolButton* Image4_;
  ContactSearchBox* search_;
};

}  // namespace vedra
