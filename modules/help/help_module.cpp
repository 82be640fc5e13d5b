// "Module7": the help pages in face/help ("Func_SmsHelp"), in a browser that the module brings in
// only when help is first shown (libvedra_helpview.so), so that the program's start never maps
// the browser engine although this module is loaded at every start.
#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLibrary>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include "help_view.h"
#include "single_frame_module.h"

namespace {

QStringList ViewLibraryCandidates() {
  // Beside the program, in the lib folder next to its folder (the build tree, an installed
  // prefix), or one folder above this module (an installed Modules folder). Nothing on the
  // library search path is tried, so no other file of that name is ever run.
  const QString program = QCoreApplication::applicationDirPath();
  QStringList candidates = {program + QStringLiteral("/libvedra_helpview.so"),
                            program + QStringLiteral("/../lib/libvedra_helpview.so"),
                            program + QStringLiteral("/../lib/vedra/libvedra_helpview.so")};
  Dl_info self{};
  if (dladdr(reinterpret_cast<void*>(&ViewLibraryCandidates), &self) && self.dli_fname)
    candidates << QFileInfo(QString::fromLocal8Bit(self.dli_fname))
                      .dir()
                      .absoluteFilePath(QStringLiteral("../libvedra_helpview.so"));
  return candidates;
}

class HelpFrame : public vedra::modules::ModuleFrame {
 public:
  explicit HelpFrame(IVedraHost* host) : host_(host) {
    setObjectName(QStringLiteral("HelpFrame"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
  }

  // Shows the contents page the first time; later the page the user was reading stays.
  void Open() override {
    if (view_) return;
    using Create = decltype(&vedra_help_view_create);
    using Version = decltype(&vedra_help_view_version);
    QStringList tried;
    for (const QString& candidate : ViewLibraryCandidates()) {
      if (!QFileInfo::exists(candidate)) continue;
      QLibrary library(candidate);  // never unloaded: the browser's code lives in it
      auto version = reinterpret_cast<Version>(library.resolve("vedra_help_view_version"));
      auto create = reinterpret_cast<Create>(library.resolve("vedra_help_view_create"));
      if (!version || !create || version() != kHelpViewVersion) {
        tried << QStringLiteral("%1: %2").arg(candidate, library.errorString());
        continue;
      }
      view_ = create(host_, this, "help/index.htm");
      layout()->addWidget(view_);
      delete problem_;
      return;
    }
    if (!problem_) {
      problem_ = new QLabel(this);
      problem_->setObjectName(QStringLiteral("HelpProblem"));
      problem_->setWordWrap(true);
      problem_->setAlignment(Qt::AlignCenter);
      layout()->addWidget(problem_);
    }
    problem_->setText(QStringLiteral("无法显示帮助页面：找不到浏览组件 libvedra_helpview.so。\n%1")
                          .arg(tried.join(QLatin1Char('\n'))));
  }

 private:
  IVedraHost* host_;
  QPointer<QWidget> view_;
  QPointer<QLabel> problem_;
};

}  // namespace

class HelpModule : public vedra::modules::SingleFrameModule {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID VedraModule_iid FILE "help.json")
  Q_INTERFACES(IVedraModule)

 public:
  HelpModule() : SingleFrameModule(QStringLiteral("Func_SmsHelp")) {}

 private:
  vedra::modules::ModuleFrame* MakeFrame(IVedraHost* host) override { return new HelpFrame(host); }
};

#include "help_module.moc"
