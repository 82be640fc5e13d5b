// "Module6": "修改密码" of the settings tab ("Func_Funpwdupdate"). The password form is the
// shell's own, a named object ("FormUpdatepdVedra"); this module opens it over its function
// window, and its frame says what the form does, with a button to open it again.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "single_frame_module.h"

namespace {

class PasswordFrame : public vedra::modules::ModuleFrame {
 public:
  explicit PasswordFrame(IVedraHost* host) : host_(host) {
    setObjectName(QStringLiteral("PasswordFrame"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("<h3>修改密码</h3>"), this);
    auto* text = new QLabel(
        QStringLiteral("输入旧密码和两次新密码后点击“修    改”。新密码最长 20 个字符，不能含有“|”。"
                       "修改成功后，下次自动登录使用新密码。"),
        this);
    text->setWordWrap(true);
    auto* open = new QPushButton(QStringLiteral("修改密码(&P)..."), this);
    open->setObjectName(QStringLiteral("OpenPasswordForm"));
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("PasswordNote"));
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addWidget(open, 0, Qt::AlignLeft);
    layout->addWidget(note_);
    layout->addStretch(1);
    connect(open, &QPushButton::clicked, this, [this] { Open(); });
  }

  void Open() override {
    // The named object is the form itself, a dialog; anything else is not opened.
    auto* object = static_cast<QObject*>(host_->m(QStringLiteral("FormUpdatepdVedra")));
    auto* form = qobject_cast<QDialog*>(object);
    if (!form) {
      note_->setText(QStringLiteral("修改密码窗口不可用"));
      return;
    }
    note_->clear();
    // Modal, centred on the main window as the Tools menu shows it, without a loop of its own:
    // the call returns at once. The form stays the shell's (not reparented).
    form->open();
    if (auto* first = form->findChild<QLineEdit*>()) first->setFocus();
  }

 private:
  IVedraHost* host_;
  QLabel* note_;
};

}  // namespace

class PasswordModule : public vedra::modules::SingleFrameModule {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID VedraModule_iid FILE "password.json")
  Q_INTERFACES(IVedraModule)

 public:
  PasswordModule() : SingleFrameModule(QStringLiteral("Func_Funpwdupdate")) {}

 private:
  vedra::modules::ModuleFrame* MakeFrame(IVedraHost* host) override {
    return new PasswordFrame(host);
  }
};

#include "password_module.moc"
