#pragma once
#include <QPointer>
#include <QWidget>

namespace vedra {

// A function window: an otherwise empty top-level window with a task-bar entry of its own that
// hosts one module's frame. Closing it only hides it; the same window is shown again the next
// time its function is opened.
class TFormLoader : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMinWidth = 688;
  static constexpr int kMinHeight = 545;

  TFormLoader();

  // Moves `frame` into this window, filling it. The frame leaves whichever window held it.
  void HostFrame(QWidget* frame);
  // The module frame sitting in this window now, or null.
  QWidget* hostedFrame() const;
  // Hands the frame back to no window, so that the module host, which owns it, deletes it.
  void ReleaseFrame();
  void SetColour(const QColor& colour);
  // Whether the window has ever been shown (one made for a module that is not loaded never is).
  bool everShown() const { return everShown_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QPointer<QWidget> frame_;
  bool everShown_ = false;
};

}  // namespace vedra
