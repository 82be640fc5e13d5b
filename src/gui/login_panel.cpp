/*
 * Builds the login panel: a card with number, password, a remember option, the login button and
 * two link labels, and under it a progress view for the load after a login. The panel runs no
 * login itself; it raises loginClicked, cancelClicked, registerClicked and getPasswordClicked for
 * its owner to handle. SetState swaps the card and the progress view, while SetLoadingText and
 * SetLoadingFill update the progress view during a load. LinkLabel is a QLabel that behaves as a
 * link: it turns red and underlined under the mouse and emits clicked on a left release.
 */
#include "login_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace vedra {

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setCursor(Qt::PointingHandCursor);
  SetHover(false);
}

// Blue without underline at rest, red and underlined under the mouse.
void LinkLabel::SetHover(bool hover) {
  setStyleSheet(hover ? "color: red; text-decoration: underline;"
                      : "color: blue; text-decoration: none;");
}

void LinkLabel::enterEvent(QEnterEvent* event) {
  SetHover(true);
  QLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent* event) {
  SetHover(false);
  QLabel::leaveEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  // Emitted only when the release falls inside the label, so dragging off before releasing cancels
  // the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit clicked();
  QLabel::mouseReleaseEvent(event);
}

LoginPanel::LoginPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("PanLogin");

  auto* title = new QLabel("Vedra", this);
  title->setObjectName("LabelTitle");
  title->setAlignment(Qt::AlignCenter);
  title->setStyleSheet("color: white; font-size: 34px; font-weight: bold;");
  auto* subtitle = new QLabel(QStringLiteral("短信随身 · 联系人随行"), this);
  subtitle->setAlignment(Qt::AlignCenter);
  subtitle->setStyleSheet("color: white; font-size: 13px;");

  // Kept in card_ so that SetState can hide the whole card at once.
  auto* card = card_ = new QWidget(this);
  card->setObjectName("LoginCard");
  // A plain QWidget paints a style sheet background only with this attribute set.
  card->setAttribute(Qt::WA_StyledBackground);
  card->setStyleSheet(
      "#LoginCard { background: rgba(255,255,255,235); border-radius: 8px; }"
      "QLabel { color: #444; }");

  auto* numberLabel = new QLabel(QStringLiteral("手机号码"), card);
  e_isdn_ = new QComboBox(card);
  e_isdn_->setObjectName("e_isdn");
  // Editable so any number can be typed; NoInsert keeps Enter from adding the text to the list.
  e_isdn_->setEditable(true);
  e_isdn_->setInsertPolicy(QComboBox::NoInsert);
  e_isdn_->setMinimumHeight(26);
  // No length limit: a number typed with spaces ("138 0013 8000") is longer than 11 characters
  // until the login removes the spaces.
  e_isdn_->lineEdit()->setPlaceholderText(QStringLiteral("请输入手机号码"));

  auto* passwordLabel = new QLabel(QStringLiteral("密　　码"), card);
  e_passwd_ = new QLineEdit(card);
  e_passwd_->setObjectName("e_passwd");
  e_passwd_->setEchoMode(QLineEdit::Password);
  e_passwd_->setStyleSheet("lineedit-password-character: 42;");  // '*'
  e_passwd_->setMinimumHeight(26);

  mem_isdn_ = new QCheckBox(QStringLiteral("记住用户手机号"), card);
  mem_isdn_->setObjectName("mem_isdn");
  // Remembering the number is on by default.
  mem_isdn_->setChecked(true);

  BitBtn1_ = new QPushButton(QStringLiteral("登   录"), card);
  BitBtn1_->setObjectName("BitBtn1");
  // Default and auto-default, so Enter in the card presses the login button.
  BitBtn1_->setDefault(true);
  BitBtn1_->setAutoDefault(true);
  BitBtn1_->setMinimumHeight(30);
  BitBtn1_->setCursor(Qt::PointingHandCursor);

  register_ = new LinkLabel(QStringLiteral("用户注册"), card);
  register_->setObjectName("LabelRegister");
  getPassword_ = new LinkLabel(QStringLiteral("获取密码"), card);
  getPassword_->setObjectName("LabelGetPassword");

  auto* cardLayout = new QVBoxLayout(card);
  cardLayout->setContentsMargins(16, 16, 16, 14);
  cardLayout->setSpacing(6);
  cardLayout->addWidget(numberLabel);
  cardLayout->addWidget(e_isdn_);
  cardLayout->addSpacing(4);
  cardLayout->addWidget(passwordLabel);
  cardLayout->addWidget(e_passwd_);
  cardLayout->addSpacing(2);
  cardLayout->addWidget(mem_isdn_);
  cardLayout->addSpacing(6);
  cardLayout->addWidget(BitBtn1_);
  auto* links = new QHBoxLayout;
  links->addWidget(register_);
  links->addStretch();
  links->addWidget(getPassword_);
  cardLayout->addLayout(links);

  // The progress view shown while a login loads its data.
  MainPanel_ = new QWidget(this);
  MainPanel_->setObjectName("MainPanel");
  auto* busy = new QProgressBar(MainPanel_);
  busy_ = busy;
  busy->setObjectName("LoadingAnimation");
  // A range of 0 to 0 makes the bar an endless busy indicator until SetLoadingFill gives it a
  // value.
  busy->setRange(0, 0);
  busy->setTextVisible(false);
  busy->setMaximumHeight(10);
  auto* Label1 = new QLabel(QStringLiteral("正在加载数据..."), MainPanel_);
  Label1->setObjectName("Label1");
  Label1->setAlignment(Qt::AlignCenter);
  Label1->setStyleSheet("color: white;");
  auto* cancel = cancel_ = new QPushButton(QStringLiteral("取消登录"), MainPanel_);
  cancel->setObjectName("RzButtonCancel");
  cancel->setAutoDefault(true);  // Enter on the button presses it
  loadingLabel_ = Label1;
  auto* progressLayout = new QVBoxLayout(MainPanel_);
  progressLayout->addWidget(busy);
  progressLayout->addWidget(Label1);
  progressLayout->addWidget(cancel, 0, Qt::AlignHCenter);
  // The whole progress view stays hidden until SetState leaves Idle.
  Label1->hide();
  cancel->hide();
  MainPanel_->hide();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(18, 28, 18, 18);
  layout->addWidget(title);
  layout->addWidget(subtitle);
  layout->addSpacing(24);
  layout->addWidget(card);
  layout->addSpacing(10);
  layout->addWidget(MainPanel_);
  layout->addStretch();

  connect(BitBtn1_, &QPushButton::clicked, this, &LoginPanel::loginClicked);
  // Enter in either field raises loginClicked directly as well.
  connect(e_isdn_->lineEdit(), &QLineEdit::returnPressed, this, &LoginPanel::loginClicked);
  connect(e_passwd_, &QLineEdit::returnPressed, this, &LoginPanel::loginClicked);
  connect(cancel_, &QPushButton::clicked, this, &LoginPanel::cancelClicked);
  connect(register_, &LinkLabel::clicked, this, &LoginPanel::registerClicked);
  connect(getPassword_, &LinkLabel::clicked, this, &LoginPanel::getPasswordClicked);
}

void LoginPanel::SetLoadingText(const QString& text) {
  // The text is set only when it changes, so repeated calls with the same text cause no relayout.
  if (loadingLabel_->text() != text) loadingLabel_->setText(text);
}

// Without a value the bar goes back to busy; with one it fills per mille, 250 giving a quarter.
void LoginPanel::SetLoadingFill(std::optional<int> permille) {
  if (!permille) {
    busy_->setRange(0, 0);
    return;
  }
  busy_->setRange(0, 1000);
  busy_->setValue(*permille);
}

// Idle shows only the card. Loading shows the bar, the label and the cancel button. Any other
// state shows the bar alone.
void LoginPanel::SetState(State state) {
  state_ = state;
  const bool idle = state == State::Idle;
  card_->setVisible(idle);
  MainPanel_->setVisible(!idle);
  busy_->setVisible(!idle);
  loadingLabel_->setVisible(state == State::Loading);
  cancel_->setVisible(state == State::Loading);
  // Focus on the cancel button lets Enter cancel, since it is auto-default.
  if (state == State::Loading) cancel_->setFocus();
}

}  // namespace vedra
