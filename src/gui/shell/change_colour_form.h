#pragma once
// "皮肤颜色选择": three track bars and their edits choose red, green and blue; every change
// recolours the whole program at once, and a swatch shows the colour with text as it will be
// drawn on it. No OK or Cancel: the close box keeps the last colour.
#include <QColor>
#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QSlider;

namespace vedra {

class TFormChangeColor : public QDialog {
  Q_OBJECT

 public:
  // `send` hands a "backgroundcolor" value ("r|g|b|") to the main window; by default it is sent
  // as notification 1047.
  using Sender = std::function<void(const std::string& value)>;
  // The bars start at `current`, the theme colour in use; opening sends nothing.
  explicit TFormChangeColor(QWidget* parent = nullptr, Sender send = {},
                            const QColor& current = QColor(240, 131, 0));

 private:
  struct Channel {
    QSlider* bar;
    QLineEdit* edit;
  };
  void BarMoved(const Channel& c, int position);
  void EditLeft(const Channel& c);
  void SendColour();
  void ShowPreview();

  Sender send_;
  Channel channels_[3];
  QLabel* LabelError = nullptr;
  QWidget* preview_ = nullptr;
  QLabel* previewText_ = nullptr;
  QLabel* previewError_ = nullptr;
  bool settingFromEdit_ = false;
};

}  // namespace vedra
