#pragma once
// The dialogs against the simulator, offscreen: a subscriber on a fresh simulator, a local store
// in a temporary program folder, and a stand-in main window that mirrors notification 1048 into
// that store and records the functions the pop-up opens.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/global_var.h"
#include "app/notifications.h"
#include "contacts/dialogs/dialog_support.h"
#include "gateway/tcp_sms_gw.h"
#include "gateway_simulator.h"
#include "localdata/local_mirror.h"
#include "localdata/local_store.h"
#include "localdata/query_records.h"
#include "platform/codec.h"
#include "riser_window.h"

namespace dialogtest {

inline constexpr const char* kNumber = "13800138000";

class DialogsWorld : public vedra::INotificationSink {
 public:
  DialogsWorld() {
    QDir(home.path()).mkpath("datas");
    store = std::make_unique<vedra::TFrameLocalDataSmsGw>(home.path().toStdString() + "/");
    sim = std::make_unique<vedra::gwsim::Simulator>(vedra::gwsim::Options{});
    if (!sim->Start()) qFatal("simulator: %s", sim->LastError().c_str());
    sim->AddSubscriber(kNumber, "123456");
    globals.setvalue(vedra::gv::kSvrURL, "127.0.0.1");
    globals.setvalue(vedra::gv::kSvrPort, std::to_string(sim->GatewayPort()));
    globals.setvalue(vedra::gv::kIsdn, kNumber);
    gw = std::make_unique<vedra::TFrameTcpSmsGw>(&globals);
    vedra::SetNotificationSink(this);
  }
  ~DialogsWorld() override { vedra::SetNotificationSink(nullptr); }

  void Notify(int code, const std::string& first, const std::string& second) override {
    if (code == vedra::notify::kLocalMirror)
      vedra::MirrorLocalChange(*store, kNumber, first, second);
    if (code == vedra::notify::kOpenFunction) opened.push_back(first + "." + second);
  }

  vedra::DialogServices Services() { return {*gw, *store, globals}; }

  std::string Group(const QString& name) {
    const std::string gbk = vedra::ToGbk(name.toStdString());
    gw->AddGroup(kNumber, gbk);
    vedra::MirrorGroupFromGateway(Services(), "GroupAdd", gbk);
    auto rows = sim->Sql("SELECT group_id FROM contact_groups WHERE group_name = '" + gbk + "'");
    return rows.empty() ? "" : rows[0][0];
  }
  void Contact(const std::string& groupId, const std::string& number, const QString& name) {
    vedra::ContactDetails c;
    c.member_isdn = number;
    c.member_name = vedra::ToGbk(name.toStdString());
    c.sex = "1";
    gw->AddContact(groupId, kNumber, c);
    vedra::MirrorNewContactFromGateway(Services(), groupId, number);
  }

  QStringList LocalGroups() {
    QStringList names;
    for (const auto& g : vedra::LocalGroups(Services()))
      names << QString::fromStdString(vedra::FromGbk(g.group_name));
    return names;
  }
  // "group:number:name" in tree order.
  QStringList LocalContacts() {
    QStringList out;
    for (const auto& g : vedra::LocalGroups(Services())) {
      std::string reply;
      store->QueryContact(kNumber, g.group_id, "", "", reply);
      const auto records = vedra::QueryRecords(reply).value_or(std::vector<vedra::Record>{});
      for (const auto& r : records)
        out << QString::fromStdString(vedra::FromGbk(g.group_name + ":" + r[3] + ":" + r[4]));
    }
    return out;
  }
  QStringList ServerContacts() {
    QStringList out;
    for (const auto& r :
         sim->Sql("SELECT g.group_name, c.member_isdn, c.member_name FROM contacts c JOIN "
                  "contact_groups g ON g.group_id = c.group_id ORDER BY g.group_id, c.member_name"))
      out << QString::fromStdString(vedra::FromGbk(r[0] + ":" + r[1] + ":" + r[2]));
    return out;
  }

  QTemporaryDir home;
  vedra::TGlobalVar globals;
  std::unique_ptr<vedra::TFrameLocalDataSmsGw> store;
  std::unique_ptr<vedra::gwsim::Simulator> sim;
  std::unique_ptr<vedra::TFrameTcpSmsGw> gw;
  std::vector<std::string> opened;
};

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
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      seen = box->windowTitle() + ":" + box->text();
      box->done(QMessageBox::Ok);
    }
  });
  watcher.start(10);
  action();
  return seen;
}

}  // namespace dialogtest
