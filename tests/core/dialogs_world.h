#pragma once
// What the dialog tests stand in: a subscriber on a fresh simulator, a local store in a
// temporary program folder, and a main window that mirrors notification 1048 into that store
// as the real one does and records the functions it is asked to open. Used by the core tests and
// the widget tests alike; texts the tests read are UTF-8.
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/global_var.h"
#include "app/notifications.h"
#include "contacts/dialogs/dialog_support.h"
#include "gateway/tcp_sms_gw.h"
#include "gateway_simulator.h"
#include "localdata/local_mirror.h"
#include "localdata/local_store.h"
#include "localdata/query_records.h"
#include "platform/codec.h"
#include "temp_folder.h"

namespace dialogtest {

using Strings = std::vector<std::string>;
inline constexpr const char* kNumber = "13800138000";

class DialogsWorld : public vedra::INotificationSink {
 public:
  DialogsWorld() {
    std::filesystem::create_directories(home.path() / "datas");
    store = std::make_unique<vedra::TFrameLocalDataSmsGw>(home.folder());
    sim = std::make_unique<vedra::gwsim::Simulator>(vedra::gwsim::Options{});
    if (!sim->Start()) throw std::runtime_error("simulator: " + sim->LastError());
    sim->AddSubscriber(kNumber, "123456");
    globals.setvalue(vedra::gv::kSvrURL, "127.0.0.1");
    globals.setvalue(vedra::gv::kSvrPort, std::to_string(sim->GatewayPort()));
    globals.setvalue(vedra::gv::kIsdn, kNumber);
    gw = std::make_unique<vedra::TFrameTcpSmsGw>(&globals);
    vedra::SetNotificationSink(this);
  }
  ~DialogsWorld() override { vedra::SetNotificationSink(nullptr); }
  DialogsWorld(const DialogsWorld&) = delete;
  DialogsWorld& operator=(const DialogsWorld&) = delete;

  void Notify(int code, const std::string& first, const std::string& second) override {
    if (code == vedra::notify::kOpenFunction) opened.push_back(first + "." + second);
    if (code != vedra::notify::kLocalMirror) return;
    mirrored.push_back(first);
    std::string notice = vedra::MirrorLocalChange(*store, kNumber, first, second);
    if (!notice.empty()) notices.push_back(vedra::FromGbk(notice));
  }

  vedra::DialogServices Services() { return {*gw, *store, globals}; }

  // A group made at the gateway and mirrored into the local store (name in UTF-8); its id.
  std::string Group(const std::string& name) {
    gw->AddGroup(kNumber, vedra::ToGbk(name));
    vedra::MirrorGroupFromGateway(Services(), "GroupAdd", vedra::ToGbk(name));
    return ServerGroupId(name);
  }
  void Contact(const std::string& groupId, const std::string& number, const std::string& name) {
    vedra::ContactDetails c;
    c.member_isdn = number;
    c.member_name = vedra::ToGbk(name);
    c.sex = "1";
    c.email = "a@b.cn";
    gw->AddContact(groupId, kNumber, c);
    vedra::MirrorNewContactFromGateway(Services(), groupId, number);
  }
  std::string ServerGroupId(const std::string& name) {
    auto rows = sim->Sql("SELECT group_id FROM contact_groups WHERE group_name = '" +
                         vedra::ToGbk(name) + "'");
    return rows.empty() ? "" : rows[0][0];
  }

  // The local groups by name, and the local contacts as "group name:number:name", in the order
  // the tree shows them.
  Strings LocalGroups() {
    Strings names;
    for (const auto& g : vedra::LocalGroups(Services()))
      names.push_back(vedra::FromGbk(g.group_name));
    return names;
  }
  Strings LocalContacts() {
    Strings out;
    for (const auto& g : vedra::LocalGroups(Services())) {
      std::string reply;
      store->QueryContact(kNumber, g.group_id, "", "", reply);
      const auto records = vedra::QueryRecords(reply).value_or(std::vector<vedra::Record>{});
      for (const auto& r : records)
        out.push_back(vedra::FromGbk(g.group_name + ":" + r[3] + ":" + r[4]));
    }
    return out;
  }
  // The server's contacts the same way.
  Strings ServerContacts() {
    Strings out;
    for (const auto& r :
         sim->Sql("SELECT g.group_name, c.member_isdn, c.member_name FROM contacts c JOIN "
                  "contact_groups g ON g.group_id = c.group_id ORDER BY g.group_id, c.member_name"))
      out.push_back(vedra::FromGbk(r[0] + ":" + r[1] + ":" + r[2]));
    return out;
  }
  bool RefreshRequested() const {
    return globals.equals(vedra::gv::kRefreshList, vedra::gv::kRefreshListSet);
  }

  TempFolder home;
  vedra::TGlobalVar globals;
  std::unique_ptr<vedra::TFrameLocalDataSmsGw> store;
  std::unique_ptr<vedra::gwsim::Simulator> sim;
  std::unique_ptr<vedra::TFrameTcpSmsGw> gw;
  Strings mirrored, notices, opened;
};

}  // namespace dialogtest
