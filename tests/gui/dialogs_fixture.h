#pragma once
// The dialogs against the simulator (../core/dialogs_world.h), offscreen: finding, filling and
// clicking their controls, the notice shown, and answering a message box.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "../core/dialogs_world.h"
#include "modal_answer.h"
#include "riser_window.h"

namespace dialogtest {

inline QStringList Q(const Strings& texts) {
  QStringList out;
  for (const std::string& t : texts) out << QString::fromStdString(t);
  return out;
}

template <typename T = QWidget>
T* Child(QWidget* w, const char* name) {
  T* child = w->findChild<T*>(name);
  if (!child) qFatal("no child %s", name);
  return child;
}

inline void Type(QWidget* w, const char* name, const QString& text) {
  Child<QLineEdit>(w, name)->setText(text);
}
inline void Click(QWidget* w, const char* name) { Child<QAbstractButton>(w, name)->click(); }
inline QString Error(QWidget* w) { return Child<QLabel>(w, "LabelError")->text(); }

inline QString NoticeText() {
  vedra::TfrmRiser* riser = vedra::CurrentNotice();
  return riser ? riser->findChild<QLabel*>("lblMessage")->text() : QString();
}

// Runs `action`, answering the message box it opens with its default button; the box's
// caption and text, or an empty text when none opened.
inline QString AnswerMessageBox(const std::function<void()>& action) {
  QString seen;
  modaltest::ModalAnswer watcher(
      [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) return false;
        seen = box->windowTitle() + ":" + box->text();
        if (QPushButton* button = box->defaultButton())
          button->click();
        else
          box->done(QMessageBox::Ok);
        return true;
      },
      modaltest::ModalAnswer::Every);
  action();
  return seen;
}

// Runs `action`, which opens modal windows, and calls `answer` with the active modal window every
// 10 ms until the action returns. A modal window still open after `boundMs` is rejected, so that
// the action ends; false then.
inline bool AnswerModals(const std::function<void(QWidget*)>& answer,
                         const std::function<void()>& action, int boundMs = 10000) {
  bool inTime = true;
  QElapsedTimer clock;
  clock.start();
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    if (clock.elapsed() > boundMs) {
      inTime = false;
      if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
      else
        modal->close();
      return;
    }
    answer(modal);
  });
  watcher.start(10);
  action();
  return inTime;
}

}  // namespace dialogtest
