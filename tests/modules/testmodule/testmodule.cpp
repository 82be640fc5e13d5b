// A module for the module-host tests. Each function shows one way a module meets its host.
#include <vedra/module.h>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <stdexcept>
#include <string>

// The frame's code lives in this library, as a real module's does: a host that unloaded the
// library before deleting the frame would crash in its destructor.
class TestFrame : public QWidget {
 public:
  TestFrame() { setObjectName(QStringLiteral("TestModule1Frame")); }
  ~TestFrame() override { setObjectName(QString()); }
};

class TestModule : public QObject, public IVedraModule {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID VedraModule_iid FILE "testmodule.json")
  Q_INTERFACES(IVedraModule)

 public:
  void attach(IVedraHost* host) override {
    host_ = host;
    FailIfAsked("attach");
  }

  QWidget* c_myfrm(int) override {
    FailIfAsked("c_myfrm");
    if (!frame_) frame_ = new TestFrame;
    return frame_;
  }

  // Literals on purpose: their text lives in this library.
  QStringList getFunclist() override {
    FailIfAsked("getFunclist");
    return {QStringLiteral("Func_echo"),    QStringLiteral("Func_literal"),
            QStringLiteral("Func_readvar"), QStringLiteral("Func_setvar"),
            QStringLiteral("Func_object"),  QStringLiteral("Func_notify"),
            QStringLiteral("Func_throw"),   QStringLiteral("Func_count"),
            QStringLiteral("Func_page")};
  }

  void trigerFunc(const QString& function, const QStringList& input, QStringList& output) override {
    if (function == QLatin1String("Func_echo")) {
      // Clears first, so a list passed as input and output shows whether input stayed intact.
      output.clear();
      for (auto it = input.crbegin(); it != input.crend(); ++it)
        output.append(QStringLiteral("echo:") + *it);
    } else if (function == QLatin1String("Func_literal")) {
      output.append(QStringLiteral("literal text"));
    } else if (function == QLatin1String("Func_readvar")) {
      output.append(host_->g(input.value(0, QStringLiteral("isdn"))));
    } else if (function == QLatin1String("Func_setvar")) {
      host_->setvalue(input.value(0), input.value(1));
    } else if (function == QLatin1String("Func_object")) {
      output.append(QString::number(reinterpret_cast<quintptr>(host_->m(input.value(0)))));
    } else if (function == QLatin1String("Func_notify")) {
      if (input.isEmpty())
        host_->notify(IVedraHost::OpenFunction, QStringLiteral("Module1"),
                      QStringLiteral("Func_msgnew"));
      else
        host_->notify(input[0].toInt(), input.value(1), input.value(2));
      // Still running after the host handled the notification, whatever the handler did.
      output.append(host_->g(QStringLiteral("isdn")));
    } else if (function == QLatin1String("Func_page")) {
      // The page bytes in hexadecimal, then the reason when there are none.
      QString error;
      output.append(QString::fromLatin1(host_->page(input.value(0), &error).toHex()));
      output.append(error);
    } else if (function == QLatin1String("Func_count")) {
      // Counts its runs in "TestModuleRuns" and, for tests that run the program itself, adds a
      // line with the caption of the window its frame sits in to the file VEDRA_TEST_RUNS_FILE.
      host_->setvalue(QStringLiteral("TestModuleRuns"),
                      QString::number(host_->g(QStringLiteral("TestModuleRuns")).toInt() + 1));
      const QString file = qEnvironmentVariable("VEDRA_TEST_RUNS_FILE");
      QFile runs(file);
      if (!file.isEmpty() && runs.open(QIODevice::Append)) {
        const QWidget* window = frame_ ? frame_->window() : nullptr;
        runs.write((function + " " + (window ? window->windowTitle() : QString()) + "\n").toUtf8());
      }
    } else if (function == QLatin1String("Func_throw")) {
      output.append(QStringLiteral("half done"));
      if (input.value(0) == QLatin1String("int")) throw 42;
      throw std::runtime_error("Func_throw on request");
    }
  }

 private:
  // The global variable "TestModuleFault" names an entry point that is to fail.
  void FailIfAsked(const char* entry) const {
    if (host_->g(QStringLiteral("TestModuleFault")) == QLatin1String(entry))
      throw std::runtime_error(std::string(entry) + " failed on request");
  }

  IVedraHost* host_ = nullptr;
  QPointer<TestFrame> frame_;
};

#include "testmodule.moc"
