// The contacts tree built from the local store: its order, the numbers and recipients read from
// it, the lookup of a group by name and what the context menu shows.
#include "contacts/contact_tree.h"

#include "localdata/store_fixture.h"

namespace {

using vedra::ContactTree;
using vedra::ContactTreeNode;
using vedra::FromGbk;
using vedra::ToGbk;

class ContactTreeTest : public LocalStoreTest {
 protected:
  static constexpr const char* kOwner = "13900000000";

  ContactTree Build(const std::string& owner = kOwner) {
    return vedra::BuildContactTree(*store, ToGbk(owner));
  }
  // The tree as lines: a group's name, then "  " and each contact node's text, in UTF-8.
  Strings Lines(const ContactTree& tree) {
    Strings lines;
    for (std::size_t g = 0; g < tree.GroupCount(); ++g) {
      lines.push_back(FromGbk(tree.Group(g).group_name));
      for (std::size_t c = 0; c < tree.ContactCount(g); ++c)
        lines.push_back("  " + FromGbk(vedra::ContactNodeText(tree.Contact(g, c))));
    }
    return lines;
  }
};

TEST_F(ContactTreeTest, GroupsInStoredOrderContactsAsTheirGroupsQueryListsThem) {
  // Inserted out of name order, so stored order and name order differ; a contact of a group
  // another subscriber owns and another subscriber's contacts stay out.
  AddGroup("g2", kOwner, "同事");
  AddGroup("g1", kOwner, "家人");
  AddGroup("g3", kOwner, "空组");
  AddGroup("gx", "13700000000", "别人的");
  AddContact("1", "g1", kOwner, "13800000001", "王五");
  AddContact("2", "g2", kOwner, "13800000002", "张三");
  AddContact("3", "g1", kOwner, "13800000003", "李四");
  AddContact("4", "g2", kOwner, "13800000004", "Anna");
  AddContact("5", "g1", kOwner, "13800000005", "李四");  // an equal name keeps stored order
  AddContact("6", "gx", "13700000000", "13800000006", "外人");
  AddContact("7", "g9", kOwner, "13800000007", "无组");  // in no listed group

  const ContactTree tree = Build();
  EXPECT_EQ(Lines(tree),
            (Strings{"同事", "  13800000004(Anna)", "  13800000002(张三)", "家人",
                     "  13800000003(李四)", "  13800000005(李四)", "  13800000001(王五)", "空组"}));
  // Exactly what the group-by-group queries give, record for record.
  for (std::size_t g = 0; g < tree.GroupCount(); ++g) {
    const auto queried = Records(Op(vedra::localop::kQueryContact,
                                    std::string(kOwner) + "|" + tree.Group(g).group_id + "||"));
    ASSERT_EQ(queried.size(), tree.ContactCount(g));
    for (std::size_t c = 0; c < queried.size(); ++c) {
      Strings utf8;
      for (const auto& column : tree.Contact(g, c)) utf8.push_back(FromGbk(column));
      EXPECT_EQ(utf8, queried[c]);
    }
  }

  EXPECT_EQ(Lines(Build("")), Strings{}) << "no subscriber, no tree (not everyone's)";
  EXPECT_EQ(Lines(Build("13600000000")), Strings{});
}

TEST_F(ContactTreeTest, SeparatorsInNamesAndDuplicateGroupNames) {
  AddGroup("g1", kOwner, "朋友");
  AddGroup("g2", kOwner, "A#B");  // the reply text cannot escape a "#"
  AddGroup("g3", kOwner, "朋友");
  AddContact("1", "g3", kOwner, "13800000001", "张三");
  AddContact("2", "g2", kOwner, "13800000002", "李#四", "备#注");
  AddContact("3", "g2", kOwner, "13800000003", "王五");
  const ContactTree tree = Build();
  EXPECT_EQ(Lines(tree), (Strings{"朋友", "A#B", "  13800000002(李#四)", "  13800000003(王五)",
                                  "朋友", "  13800000001(张三)"}));
  ASSERT_EQ(tree.Contact(1, 0).size(), 14u);
  EXPECT_EQ(FromGbk(tree.Contact(1, 0)[5]), "备#注");
  EXPECT_EQ(tree.Contact(1, 0)[13], "cf");

  auto idOf = [&](const char* name) { return vedra::GroupIdByName(*store, kOwner, ToGbk(name)); };
  EXPECT_EQ(idOf("朋友"), "g1") << "the first of two in stored order";
  EXPECT_EQ(idOf("A#B"), "g2");
  EXPECT_EQ(idOf("同事"), "");
  EXPECT_EQ(idOf(""), "") << "an empty name is no name, not every group";
  EXPECT_EQ(vedra::GroupIdByName(*store, "13700000000", ToGbk("朋友")), "");
}

TEST_F(ContactTreeTest, NumbersAndRecipientsReadFromTheNodes) {
  AddGroup("g1", kOwner, "家人");
  AddGroup("g2", kOwner, "空组");
  AddContact("1", "g1", kOwner, "13800000002", "张(三)");
  AddContact("2", "g1", kOwner, "13800000001", "(李四");
  const ContactTree tree = Build();
  ASSERT_EQ(tree.ContactCount(0), 2u);

  struct Case {
    ContactTreeNode node;
    std::optional<std::string> recipients;
  } cases[] = {
      {ContactTreeNode::GroupNode(0), ",13800000001,13800000002"},  // tree order
      {ContactTreeNode::GroupNode(1), ""},
      {ContactTreeNode::ContactNode(0, 0), "13800000001"},
      {ContactTreeNode::ContactNode(0, 1), "13800000002"},
      {ContactTreeNode{}, std::nullopt},
      {ContactTreeNode::GroupNode(2), std::nullopt},
      {ContactTreeNode::ContactNode(1, 0), std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vedra::NodeRecipients(tree, c.node), c.recipients)
        << int(c.node.kind) << " " << c.node.group << " " << c.node.contact;
  EXPECT_EQ(vedra::ContactNodeNumber("13800000001"), "13800000001");
}

TEST_F(ContactTreeTest, ContextMenuShowsMemberItemsForContactsGroupItemsOtherwise) {
  using Kind = ContactTreeNode::Kind;
  auto visible = [](Kind kind) {
    Strings items;
    for (const char* item : vedra::kContactMenuItems)
      if (vedra::ContactMenuItemVisible(item, kind)) items.push_back(item);
    return items;
  };
  const Strings forGroups = {"GroupAdd", "GroupEdit", "GroupDel", "GroupSend", "MemberAdd"};
  EXPECT_EQ(visible(Kind::Group), forGroups);
  EXPECT_EQ(visible(Kind::None), forGroups);
  EXPECT_EQ(visible(Kind::Contact),
            (Strings{"MemberCheck", "MemberEdit", "MemberDel", "MemberSend"}));
}

}  // namespace
