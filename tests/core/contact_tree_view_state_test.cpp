// Where the contacts tree stands after it is built again: which groups stay open and which node
// the user sees selected after an edit, an add, a move, an import or a deletion; the group nodes'
// texts; what the search panel shows for a text.
#include <gtest/gtest.h>

#include <memory>

#include "contacts/contact_search.h"
#include "contacts/contact_tree.h"
#include "platform/codec.h"

namespace {

using vedra::ContactRecord;
using vedra::ContactTree;
using vedra::ContactTreeNode;
using vedra::ContactTreeViewState;
using vedra::FromGbk;
using vedra::ToGbk;

struct C {
  const char* sn;
  const char* number;
  const char* name;
};
struct G {
  const char* id;
  const char* name;
  std::vector<C> contacts;
};

// A tree as the store would list it: groups in the given order, contacts as given.
ContactTree Tree(const std::vector<G>& groups) {
  std::vector<vedra::ContactTreeGroup> gs;
  auto records = std::make_shared<std::vector<ContactRecord>>();
  std::vector<std::vector<std::size_t>> members;
  for (const G& g : groups) {
    gs.push_back({g.id, ToGbk(g.name)});
    members.emplace_back();
    for (const C& c : g.contacts) {
      ContactRecord r(14);
      r[0] = c.sn;
      r[1] = g.id;
      r[2] = "13800138000";
      r[3] = c.number;
      r[4] = ToGbk(c.name);
      members.back().push_back(records->size());
      records->push_back(std::move(r));
    }
  }
  return ContactTree(std::move(gs), std::move(records), std::move(members));
}

using N = ContactTreeNode;

// 家人 (李四, 张三), 同事 (王五), 朋友 (赵六), 空组
const std::vector<G> kBase = {
    {"1", "家人", {{"11", "13800000002", "李四"}, {"12", "13800000001", "张三"}}},
    {"2", "同事", {{"21", "13900000003", "王五"}}},
    {"3", "朋友", {{"31", "13700000004", "赵六"}}},
    {"4", "空组", {}},
};

TEST(ContactTreeViewState, OpenGroupsStayOpenAndTheChangedNodeIsSelected) {
  const ContactTree before = Tree(kBase);
  auto with = [](auto change) {
    std::vector<G> groups = kBase;
    change(groups);
    return Tree(groups);
  };
  struct Case {
    const char* what;
    ContactTreeViewState shown;  // of `before`
    ContactTree after;
    ContactTreeViewState expected;  // of `after`
  } cases[] = {
      {"nothing changed: all as it was",
       {{0, 2}, N::ContactNode(0, 1)},
       Tree(kBase),
       {{0, 2}, N::ContactNode(0, 1)}},
      {"a contact renamed moves in name order and stays selected, its group open",
       {{1, 2}, N::ContactNode(0, 1)},
       with([](auto& g) {
         g[0].contacts = {{"12", "13800000001", "阿三"}, {"11", "13800000002", "李四"}};
       }),
       {{0, 1, 2}, N::ContactNode(0, 0)}},
      {"a contact added to a closed group: the group opens, the others stay",
       {{0}, N::GroupNode(1)},
       with([](auto& g) {
         g[1].contacts.push_back({"22", "13900000009", "钱七"});
       }),
       {{0, 1}, N::ContactNode(1, 1)}},
      {"a contact moved to another group: selected there, the group it left stays open",
       {{0}, N::ContactNode(0, 0)},
       with([](auto& g) {
         g[0].contacts = {{"12", "13800000001", "张三"}};
         g[2].contacts.push_back({"11", "13800000002", "李四"});
       }),
       {{0, 2}, N::ContactNode(2, 1)}},
      {"an import of several: the first one's group selected, nothing more opened",
       {{0}, N::ContactNode(0, 0)},
       with([](auto& g) {
         g[2].contacts.push_back({"32", "13700000005", "孙八"});
         g[3].contacts = {{"41", "13600000001", "周九"}, {"42", "13600000002", "吴十"}};
       }),
       {{0}, N::GroupNode(2)}},
      {"a group added",
       {{0, 1}, N::ContactNode(1, 0)},
       with([](auto& g) {
         g.push_back({"5", "新组", {}});
       }),
       {{0, 1}, N::GroupNode(4)}},
      {"a group renamed",
       {{1}, N::GroupNode(3)},
       with([](auto& g) { g[3].name = "空的组"; }),
       {{1}, N::GroupNode(3)}},
      {"a contact deleted: its group stays selected and open",
       {{0}, N::ContactNode(0, 0)},
       with([](auto& g) { g[0].contacts.erase(g[0].contacts.begin()); }),
       {{0}, N::GroupNode(0)}},
      {"an open group deleted: the groups after it keep their state by id, nothing selected",
       {{0, 2}, N::GroupNode(0)},
       with([](auto& g) { g.erase(g.begin()); }),
       {{1}, N{}}},
      {"the selected contact kept while another group goes",
       {{1}, N::ContactNode(1, 0)},
       with([](auto& g) { g.erase(g.begin()); }),
       {{0}, N::ContactNode(0, 0)}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vedra::ViewStateAfterRebuild(before, c.shown, c.after), c.expected) << c.what;
}

TEST(ContactTreeViewState, AFirstFillOpensAndSelectsNothing) {
  // After sign-in or after the tree was emptied: every contact is new, none was changed.
  EXPECT_EQ(vedra::ViewStateAfterRebuild(ContactTree(), {}, Tree(kBase)), ContactTreeViewState{});
  // A shown state that does not fit its tree is no harm.
  EXPECT_EQ(vedra::ViewStateAfterRebuild(Tree(kBase), {{7, 9}, N::ContactNode(5, 5)}, Tree(kBase)),
            ContactTreeViewState{});
}

TEST(ContactTreeViewState, GroupNodesShowTheirCountAndKeepTheirName) {
  const ContactTree tree = Tree(kBase);
  EXPECT_EQ(FromGbk(vedra::GroupNodeText(tree.Group(0), tree.ContactCount(0))), "家人 (2)");
  EXPECT_EQ(FromGbk(vedra::GroupNodeText(tree.Group(3), tree.ContactCount(3))), "空组 (0)");
  EXPECT_EQ(FromGbk(tree.Group(0).group_name), "家人");
}

TEST(ContactSearchView, TreeWhileEmptyGridWithHitsAWordWithout) {
  struct Case {
    const char* text;
    std::size_t hits;
    vedra::ContactSearchView expected;
  } cases[] = {
      {"", 0, {false, false, ""}},
      {"", 5, {false, false, ""}},  // hits of an old search are not shown for an empty box
      {"zs", 2, {true, true, ""}},
      {"1390", 0, {true, false, ToGbk("没有找到匹配的联系人")}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vedra::SearchViewFor(c.text, c.hits), c.expected) << c.text << " " << c.hits;
}

}  // namespace
