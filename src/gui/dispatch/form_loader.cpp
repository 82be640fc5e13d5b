#include "dispatch/form_loader.h"

#include <QVBoxLayout>

#include "shell/theme_widgets.h"

namespace vedra {

TFormLoader::TFormLoader() : QWidget(nullptr, Qt::Window) {
  setObjectName("FormLoader");
  setWindowTitle("FormLoader");
  setMinimumSize(kMinWidth, kMinHeight);
  // Made 688 x 500; the size limit raises the height to 545.
  resize(kMinWidth, 500);
  SetColour(QColor(0xA6, 0xCA, 0xF0));  // sky blue until it is shown in the main window's colour
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
}

void TFormLoader::HostFrame(QWidget* frame) {
  if (!frame) return;
  if (frame->parentWidget() != this) {
    frame->setParent(this);
    layout()->addWidget(frame);
  }
  frame_ = frame;
  frame->show();
}

QWidget* TFormLoader::hostedFrame() const {
  return frame_ && frame_->parentWidget() == this ? frame_.data() : nullptr;
}

void TFormLoader::ReleaseFrame() {
  if (QWidget* frame = hostedFrame()) {
    frame->hide();
    frame->setParent(nullptr);
  }
  frame_ = nullptr;
}

void TFormLoader::SetColour(const QColor& colour) { PaintWithColour(this, colour); }

void TFormLoader::showEvent(QShowEvent* event) {
  everShown_ = true;
  QWidget::showEvent(event);
}

}  // namespace vedra
