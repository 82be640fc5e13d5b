// Dragging a contact onto another group, against the simulator: the move is made at the gateway
// first and then, through the local-store notification, in the local copy; a refused drop or a
// failing gateway changes nothing anywhere.
#if __has_include("gateway_simulator.h")

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/notification_router.h"
#include "contacts/contact_tree.h"
#include "gateway/command_codes.h"
#include "gateway/reply_format.h"
#include "gateway_fixture.h"
#include "gateway_simulator.h"
#include "localdata/local_mirror.h"
#include "localdata/local_store.h"
#include "localdata/split.h"
#include "platform/codec.h"
#include "temp_folder.h"

using namespace vedra;
using Kind = ContactTreeNode::Kind;

namespace {

constexpr const char* kOwner = "13800138000";

// The main window's part: notifications go through the router; 1048 reaches the local store.
class Window : public INotificationSink, public INotificationTarget, public IContactTreeWindow {
 public:
  explicit Window(TFrameLocalDataSmsGw& store) : store_(store) {}
  void Notify(int code, const std::string& first, const std::string& second) override {
    RouteNotification(*this, code, first, second);
  }
  void ShowStatusIcon(StatusIcon) override {}
  void CloseMainWindow() override {}
  void MirrorToLocalStore(const std::string& operation, const std::string& values) override {
    notices += MirrorLocalChange(store_, kOwner, operation, values);
  }
  void ClearContactTree() override { ++clears; }
  void ReloadContactTree() override { ++reloads; }

  int reloads = 0;
  int clears = 0;
  std::string notices;

 private:
  TFrameLocalDataSmsGw& store_;
};

class ContactDropTest : public gwtest::GatewayFixture {
 protected:
  void SetUp() override {
    GatewayFixture::SetUp();
    gwsim::Options options;
    options.seed = "demo";
    sim = std::make_unique<gwsim::Simulator>(options);
    ASSERT_TRUE(sim->Start()) << sim->LastError();
    globals.setvalue(gv::kIsdn, kOwner);
    gw = Client(std::to_string(sim->GatewayPort()));
    gw->SetClock({});  // the simulator checks the signature against the real time
    ASSERT_EQ(gw->Login(kOwner, "123456", ""), "00000000|");

    std::filesystem::create_directories(home.path() / "datas");
    store = std::make_unique<TFrameLocalDataSmsGw>(home.folder());
    window = std::make_unique<Window>(*store);
    SetNotificationSink(window.get());  // after the fixture's icon counter
    // The local copy as a synchronisation leaves it.
    std::string reply;
    for (const auto& g : sim->Sql("SELECT group_id, owner_isdn, group_name, record_time FROM "
                                  "contact_groups WHERE owner_isdn = '" +
                                  std::string(kOwner) + "' ORDER BY group_id"))
      store->InsertGroup(g[0], g[1], g[2], g[3], "0", reply);
    for (const auto& c : sim->Sql(std::string("SELECT ") + kContactColumns +
                                  " FROM contacts WHERE owner_isdn = '" + kOwner + "'"))
      store->InsertContact(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11],
                           c[12], c[13], reply);
    tree = BuildContactTree(*store, kOwner);
    ASSERT_GE(tree.GroupCount(), 3u);
    ASSERT_GE(tree.ContactCount(0), 2u);
    sim->ClearRequests();
  }
  void TearDown() override {
    SetNotificationSink(nullptr);
    sim.reset();
  }

  // Where a contact is: its group at the gateway and in the local store.
  std::string ServerGroup(const std::string& sn) {
    auto rows = sim->Sql("SELECT group_id FROM contacts WHERE record_sn = " + sn);
    return rows.empty() ? "gone" : rows[0][0];
  }
  std::string LocalGroup(const std::string& sn) {
    std::string reply;
    store->QueryContact(kOwner, "", "", sn, reply);
    const auto fields = SplitFields(reply);
    return fields.size() > 2 ? SplitColumns(fields[2]).at(1) : "gone";
  }
  std::string Local() {
    std::string reply;
    store->QueryContact(kOwner, "", "", "", reply);
    return reply;
  }
  std::string Server() {
    std::string all;
    for (const auto& r : sim->Sql(std::string("SELECT ") + kContactColumns + " FROM contacts"))
      for (const auto& c : r) all += c + "#";
    return all;
  }
  bool Drop(ContactTreeNode dragged, ContactTreeNode onto) {
    ContactDrop drop(*store, *gw, *window);
    const bool moved = drop.Drop(kOwner, tree, dragged, onto);
    refusal = FromGbk(drop.refusal());
    return moved;
  }

  static constexpr const char* kContactColumns =
      "record_sn, group_id, owner_isdn, member_isdn, member_name, remark, record_time, sex, "
      "email, home_addr, home_phone, corp_addr, corp_phone, corp_fax";

  TempFolder home;
  std::unique_ptr<gwsim::Simulator> sim;
  std::unique_ptr<TFrameTcpSmsGw> gw;
  std::unique_ptr<TFrameLocalDataSmsGw> store;
  std::unique_ptr<Window> window;
  ContactTree tree;
  std::string refusal;  // what the last Drop said, in UTF-8
};

TEST_F(ContactDropTest, MovesTheContactAtTheGatewayThenLocallyAndReloads) {
  const ContactRecord moved = tree.Contact(0, 1);
  const std::string target = tree.Group(2).group_id;
  ASSERT_TRUE(Drop(ContactTreeNode::ContactNode(0, 1), ContactTreeNode::GroupNode(2)));

  // The contact is read back from the gateway first, then moved there.
  const auto requests = sim->Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].command, cmd::kListContacts);
  EXPECT_EQ(requests[1].command, cmd::kEditContact);
  EXPECT_EQ(requests[1].resultCode, "00000000");
  // Every field of the contact goes back unchanged; only the group differs.
  EXPECT_EQ(
      requests[1].fields,
      (std::vector<std::string>{moved[0], moved[3], moved[4], moved[5], target, moved[7], moved[8],
                                moved[9], moved[10], moved[11], moved[12], moved[13]}));
  EXPECT_EQ(ServerGroup(moved[0]), target);
  EXPECT_EQ(LocalGroup(moved[0]), target);
  EXPECT_EQ(window->reloads, 1);
  EXPECT_EQ(window->notices, "");
  const ContactTree after = BuildContactTree(*store, kOwner);
  EXPECT_EQ(after.ContactCount(0), tree.ContactCount(0) - 1);
  EXPECT_EQ(after.ContactCount(2), tree.ContactCount(2) + 1);
}

// The local copy keeps 20 bytes a column; a drop must not send that cut copy back as the
// contact's new fields, which would cut a longer remark or address at the gateway for good.
TEST_F(ContactDropTest, FieldsLongerThanTheLocalCopySurviveAMove) {
  const ContactRecord moved = tree.Contact(0, 1);
  const std::string remark = Text("这位联系人的备注比本地副本的二十个字节长得多");
  const std::string address = Text("北京市海淀区中关村大街二十七号院三号楼");
  sim->Sql("UPDATE contacts SET remark = '" + remark + "', home_addr = '" + address +
           "' WHERE record_sn = " + moved[0]);
  const std::string target = tree.Group(2).group_id;
  ASSERT_TRUE(Drop(ContactTreeNode::ContactNode(0, 1), ContactTreeNode::GroupNode(2)));
  const auto server =
      sim->Sql("SELECT group_id, remark, home_addr FROM contacts WHERE record_sn = " + moved[0]);
  ASSERT_EQ(server.size(), 1u);
  EXPECT_EQ(server[0], (std::vector<std::string>{target, remark, address}));
  EXPECT_EQ(LocalGroup(moved[0]), target);
}

TEST_F(ContactDropTest, ARefusedDropOrAFailingGatewayChangesNothing) {
  const ContactTreeNode contact = ContactTreeNode::ContactNode(0, 0);
  const ContactTreeNode other = ContactTreeNode::GroupNode(1);
  EXPECT_TRUE(ContactDrop::Accepts(tree, contact, other));
  // What the user is told: why, where a move was meant; nothing where a release means none (a
  // plain click on the contact, letting go over no node).
  struct Refused {
    const char* what;
    ContactTreeNode dragged, over;
    const char* reason;
  } refused[] = {
      {"own group", contact, ContactTreeNode::GroupNode(0), "联系人已在该组中，没有移动"},
      {"a contact node", contact, ContactTreeNode::ContactNode(1, 0),
       "请把联系人拖到另一个组的组名上"},
      {"a contact of its own group", contact, ContactTreeNode::ContactNode(0, 1),
       "请把联系人拖到另一个组的组名上"},
      {"its own node", contact, contact, ""},
      {"no node", contact, ContactTreeNode{}, ""},
      {"a group dragged", ContactTreeNode::GroupNode(0), other, ""},
      {"past the last group", contact, ContactTreeNode::GroupNode(99), ""},
  };
  const std::string local = Local(), server = Server();
  for (const Refused& r : refused) {
    EXPECT_FALSE(ContactDrop::Accepts(tree, r.dragged, r.over)) << r.what;
    EXPECT_EQ(FromGbk(ContactDrop::Refusal(tree, r.dragged, r.over)), r.reason) << r.what;
    EXPECT_FALSE(Drop(r.dragged, r.over)) << r.what;
    EXPECT_EQ(refusal, r.reason) << r.what;
  }
  EXPECT_EQ(ContactDrop::Refusal(tree, contact, other), "");
  EXPECT_TRUE(sim->Requests().empty()) << "a refused drop asks nothing";
  EXPECT_EQ(Server(), server);

  // The gateway no longer lists the contact (read back before the move, which is then not
  // asked for), or its reply cannot be read.
  const std::string sn = tree.Contact(0, 0)[0];
  sim->Sql("DELETE FROM contacts WHERE record_sn = " + sn);
  EXPECT_FALSE(Drop(contact, other));
  EXPECT_EQ(refusal, "服务器上没有该联系人，请重新登录后再试");
  sim->SetFault(gwsim::Fault::GarbageBody);
  EXPECT_FALSE(Drop(ContactTreeNode::ContactNode(0, 1), other));
  EXPECT_NE(refusal, "") << "an unreadable reply is no success either";
  sim->SetFault(gwsim::Fault::None);
  EXPECT_EQ(sim->Requests().size(), 2u);
  EXPECT_EQ(Local(), local);
  EXPECT_EQ(LocalGroup(sn), tree.Group(0).group_id);
  EXPECT_EQ(window->reloads, 0);
  EXPECT_EQ(window->notices, "");
}

TEST_F(ContactDropTest, LandsInTheGroupDroppedOnWhenTwoShareAName) {
  // A second group named like group 1, at the gateway and locally, after it in stored order.
  const std::string name = tree.Group(1).group_name;
  sim->Sql("INSERT INTO contact_groups (owner_isdn, group_name) VALUES ('" + std::string(kOwner) +
           "', '" + name + "')");
  const std::string twin = sim->Sql("SELECT max(group_id) FROM contact_groups")[0][0];
  std::string reply;
  store->InsertGroup(twin, kOwner, name, "", "0", reply);
  tree = BuildContactTree(*store, kOwner);
  const std::size_t last = tree.GroupCount() - 1;
  ASSERT_EQ(tree.Group(last).group_id, twin);
  EXPECT_EQ(GroupIdByName(*store, kOwner, name), tree.Group(1).group_id);

  const std::string sn = tree.Contact(0, 0)[0];
  ASSERT_TRUE(Drop(ContactTreeNode::ContactNode(0, 0), ContactTreeNode::GroupNode(last)));
  EXPECT_EQ(ServerGroup(sn), twin);
  EXPECT_EQ(LocalGroup(sn), twin);
}

TEST_F(ContactDropTest, StateNotificationsRebuildTheTree) {
  Notify(notify::kState, notify::kImport);
  EXPECT_EQ(window->clears, 1);
  EXPECT_EQ(window->reloads, 1);
  Notify(notify::kState, notify::kContactAdd);
  EXPECT_EQ(window->clears, 1);
  EXPECT_EQ(window->reloads, 2);
  Notify(notify::kLocalMirror, "ContactGEdit", "1|");  // one value: nothing changes but a notice
  EXPECT_EQ(FromGbk(window->notices), "Error, local data, ContactGEdit");
}

}  // namespace

#endif
