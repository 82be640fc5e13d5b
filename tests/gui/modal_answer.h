#pragma once
// Answering the modal dialogs a test opens. The dialog's exec() holds the test until it closes,
// so the answer comes from a timer: every 10 ms the active modal widget goes to `answer`, which
// returns true once it has answered it (false: not the dialog it waits for, or not ready yet).
//
// With a bound of its own, so that a dialog that never comes, or one nobody answers, fails the
// test at the line that armed the answer instead of holding the program until the CTest
// timeout: when no dialog was answered within the bound or before the answer goes (Once), or a
// dialog stays open unanswered that long (Once and Every), the test fails with a message saying
// which, and the open dialog is closed so that the test runs on to its end. While the answer
// lives after such a failure, every modal dialog that opens is closed at once. The bound is
// drawn from the program's wait budget (wait_bound.h).
#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <source_location>
#include <utility>

#include "wait_bound.h"

namespace modaltest {

// Far longer than any dialog of these tests takes to appear (well under a second), far shorter
// than the program's CTest timeout.
inline constexpr int kModalBoundMs = 10000;

class ModalAnswer {
 public:
  enum Mode {
    Once,   // answers one dialog, which must appear within the bound
    Every,  // answers every dialog that appears while it lives; none may be a fine outcome
  };

  explicit ModalAnswer(std::function<bool(QWidget*)> answer, Mode mode = Once,
                       int boundMs = kModalBoundMs,
                       std::source_location where = std::source_location::current())
      : answer_(std::move(answer)), mode_(mode), bound_(waittest::Bound(boundMs)), where_(where) {
    armed_.start();
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start(10);
  }
  ~ModalAnswer() {
    if (mode_ == Once && answered_ == 0 && !failed_ && !QTest::currentTestFailed())
      Fail("no modal dialog to answer appeared");
  }
  ModalAnswer(const ModalAnswer&) = delete;
  ModalAnswer& operator=(const ModalAnswer&) = delete;

  // How many dialogs it answered.
  int answered() const { return answered_; }

 private:
  void Tick() {
    QWidget* modal = QApplication::activeModalWidget();
    if (failed_) {  // after a failure nothing may hold the test
      if (modal) Close(modal);
      return;
    }
    if (modal != open_) {
      open_ = modal;
      openSince_.start();
    }
    if (modal && answer_(modal)) {
      ++answered_;
      open_ = nullptr;
      if (mode_ == Once) timer_.stop();
      return;
    }
    const bool late = mode_ == Once && answered_ == 0 && armed_.elapsed() > bound_;
    if (modal && (late || openSince_.elapsed() > bound_)) {
      Fail(QByteArray("the modal dialog \"") + modal->objectName().toUtf8() + "\" (" +
           modal->windowTitle().toUtf8() + ") was not answered within " +
           QByteArray::number(bound_) + " ms");
      Close(modal);
    } else if (!modal && late) {
      Fail("no modal dialog to answer appeared within " + QByteArray::number(bound_) + " ms");
    }
  }

  void Fail(const QByteArray& message) {
    failed_ = true;
    QTest::qFail(message.constData(), where_.file_name(), static_cast<int>(where_.line()));
  }

  static void Close(QWidget* modal) {
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->reject();
    else
      modal->close();
  }

  std::function<bool(QWidget*)> answer_;
  Mode mode_;
  int bound_;
  std::source_location where_;
  QTimer timer_;
  QElapsedTimer armed_, openSince_;
  QPointer<QWidget> open_;
  int answered_ = 0;
  bool failed_ = false;
};

}  // namespace modaltest
