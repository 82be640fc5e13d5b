/*
 * Builds a three-page sign-up wizard on a stacked widget: service terms with an accept box, the
 * number, and the result. The register button hands the trimmed number, converted to GBK, to the
 * controller. The controller answers through the three private window overrides, which show a
 * notice, a message box or the result page. Each page change moves the default button, so Enter
 * always presses the forward button of the page shown.
 */
#include "account/register_form.h"

#include <array>

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "gbk.h"
#include "message_boxes.h"
#include "riser_window.h"

// The shipped texts live in this static library's resources, which are registered on first use.
static void InitAccountResources() { Q_INIT_RESOURCE(account); }

namespace vedra {
namespace {

// A file that is missing or cannot be opened yields an empty string, which ServiceTerms treats as
// no file; the bytes are read as UTF-8.
QString ReadText(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

// The stretch comes first, so the buttons line up at the right edge.
QHBoxLayout* Buttons(std::initializer_list<QPushButton*> buttons) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (QPushButton* b : buttons) row->addWidget(b);
  return row;
}

}  // namespace

QString ServiceTerms(const QString& programFolder) {
  // The resources are registered before the ":/" path is read.
  InitAccountResources();
  QString text = programFolder.isEmpty() ? QString() : ReadText(programFolder + "/terms.txt");
  // A terms.txt that holds only blanks or line breaks counts as absent, so the shipped text is
  // shown instead.
  return text.trimmed().isEmpty() ? ReadText(":/account/terms.txt") : text;
}

TFormRegister::TFormRegister(TFrameTcpSmsGw& gateway, const QString& programFolder,
                             QWidget* mainWindow)
    : ShellDialog(QStringLiteral("注册向导"), mainWindow),
      pages_(new QStackedWidget(this)),
      controller_(gateway, *this) {
  setObjectName("TFormRegister");
  setFixedSize(473, 272);

  auto* page1 = new QWidget;
  page1->setObjectName("TabSheet1");
  auto* title1 = new QLabel(QStringLiteral("法律条款"), page1);
  auto* terms = new QPlainTextEdit(ServiceTerms(programFolder), page1);
  terms->setObjectName("MemoTerms");
  terms->setReadOnly(true);
  CheckBoxAccept =
      new QCheckBox(QStringLiteral("我已认真阅读过上述服务条款 ,并接受条款中的相关规定。"), page1);
  CheckBoxAccept->setObjectName("CheckBoxAccept");
  auto* cancel = MakeButton(QStringLiteral("取    消"), "BitBtnCancel", page1);
  BitBtnNext = MakeButton(QStringLiteral("下一步(&N)"), "BitBtnNext", page1);
  // The button stays disabled until the accept box is ticked; unticking it disables the button
  // again.
  BitBtnNext->setEnabled(false);
  auto* layout1 = new QVBoxLayout(page1);
  layout1->addWidget(title1);
  layout1->addWidget(terms, 1);
  layout1->addWidget(CheckBoxAccept);
  layout1->addLayout(Buttons({cancel, BitBtnNext}));

  auto* page2 = new QWidget;
  page2->setObjectName("TabSheet2");
  auto* title2 = new QLabel(QStringLiteral("请您填写注册手机号码"), page2);
  auto* option = new QRadioButton(QStringLiteral("请输入您的手机号（限LessaKorvan手机）"), page2);
  option->setChecked(true);
  // The only choice, always taken: no stop for Tab, which goes from the number to the buttons.
  option->setFocusPolicy(Qt::NoFocus);
  e_risdn = new QLineEdit(page2);
  e_risdn->setObjectName("e_risdn");
  // The number box accepts at most 20 characters.
  e_risdn->setMaxLength(20);
  auto* back = MakeButton(QStringLiteral("上一步(&P)"), "BitBtnBack", page2);
  auto* signUp = MakeButton(QStringLiteral("注册(&N)"), "BitBtnRegister", page2);
  auto* layout2 = new QVBoxLayout(page2);
  layout2->addWidget(title2);
  layout2->addSpacing(12);
  layout2->addWidget(option);
  layout2->addWidget(e_risdn);
  layout2->addStretch();
  layout2->addLayout(Buttons({back, signUp}));

  auto* page3 = new QWidget;
  page3->setObjectName("TabSheet3");
  GroupBoxResult = new QGroupBox(page3);
  GroupBoxResult->setObjectName("GroupBoxResult");
  LabelResult = new QLabel(GroupBoxResult);
  LabelResult->setObjectName("LabelResult");
  LabelResult->setAlignment(Qt::AlignCenter);
  (new QVBoxLayout(GroupBoxResult))->addWidget(LabelResult);
  auto* finish = MakeButton(QStringLiteral("完   成(&F)"), "BitBtnFinish", page3);
  auto* layout3 = new QVBoxLayout(page3);
  layout3->addWidget(GroupBoxResult, 1);
  layout3->addLayout(Buttons({finish}));

  pages_->addWidget(page1);
  pages_->addWidget(page2);
  pages_->addWidget(page3);
  (new QVBoxLayout(this))->addWidget(pages_);

  // Enter takes the step forward of the page shown: "下一步", "注册", "完成".
  const std::array<QPushButton*, 3> forward{BitBtnNext, signUp, finish};
  // The index runs from 0 to 2 and picks the matching forward button; for example, reaching page 3
  // makes "完成" the default.
  connect(pages_, &QStackedWidget::currentChanged, this,
          [forward](int page) { forward[page]->setDefault(true); });
  BitBtnNext->setDefault(true);
  connect(CheckBoxAccept, &QCheckBox::toggled, BitBtnNext, &QPushButton::setEnabled);
  connect(BitBtnNext, &QPushButton::clicked, this, [this] {
    // Focus goes to the number box so typing starts there at once.
    pages_->setCurrentIndex(1);
    e_risdn->setFocus();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Going back leaves the typed number and the ticked box as they were.
  connect(back, &QPushButton::clicked, this, [this] { pages_->setCurrentIndex(0); });
  connect(signUp, &QPushButton::clicked, this,
          [this] { controller_.Register(G(e_risdn->text().trimmed())); });
  connect(finish, &QPushButton::clicked, this, &QDialog::accept);
}

// The stack counts from 0, so the terms page gives 1.
int TFormRegister::CurrentPage() const { return pages_->currentIndex() + 1; }

void TFormRegister::ShowNotice(const std::string& gbk) { vedra::ShowNotice(gbk); }

void TFormRegister::ShowMessageBox(const std::string& textGbk, const std::string& captionGbk) {
  Inform(this, Q(captionGbk), Q(textGbk));
}

void TFormRegister::ShowResultPage(const std::string& captionGbk, const std::string& labelGbk) {
  GroupBoxResult->setTitle(Q(captionGbk));
  LabelResult->setText(Q(labelGbk));
  // Switching pages fires currentChanged, which makes "完成" the default button.
  pages_->setCurrentIndex(2);
}

}  // namespace vedra
