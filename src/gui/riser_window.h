#pragma once
// The slide-up notice window: short results of the whole program appear in it next to the
// notification area, rest five seconds and go away by themselves, or at once on a click.
#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>

#include "shell/notice_geometry.h"

class QLabel;
class QTimer;

namespace vedra {

class TfrmRiser : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kClientWidth = 246;
  static constexpr int kClientHeight = 145;

  explicit TfrmRiser(QWidget* parent = nullptr);

  // Shows `text` and slides in from the start position, wherever the window is now.
  void Slide(const QString& text);
  // The background and the text follow the theme colour.
  void SetColour(const QColor& colour);

 public slots:
  void Timer1Timer();
  void Timer2Timer();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QColor colour_;
  QLabel* imgIcon_;
  QLabel* lblMessage_;
  QTimer* timer1_;
  QTimer* timer2_;
  NoticeSlide slide_;
  QPoint origin_;  // top-left of the screen the slide is planned on
  int left_ = 0;   // position relative to origin_
  int top_ = 0;
};

// Shows a notice; returns at once. A notice already on screen takes the new text and slides in
// again. Safe to call from any thread: the window is made on the user-interface thread.
void ShowNotice(const QString& text);
// The same for core text in GBK.
void ShowNotice(const std::string& gbk);
// Say which encoding a literal is in: QString (UTF-8 source) or std::string (GBK bytes).
void ShowNotice(const char*) = delete;

// The theme colour of notices shown from now on and of the one on screen.
void SetNoticeColour(const QColor& colour);

// Removes a remaining notice window at once and forgets the notification-area provider; for the
// main window's destruction.
void DestroyNotice();

// The notice window on screen, or null.
TfrmRiser* CurrentNotice();

// Where the notification area is, in global screen coordinates (the tray icon's geometry). It must
// stay callable until it is replaced or DestroyNotice() runs. Without it, or when it gives an
// empty rectangle or one off the primary screen, the task bar is guessed from the primary screen.
void SetNotificationAreaProvider(std::function<QRect()> provider);

}  // namespace vedra
