/*
 * Builds the contacts page and wires the tree, its model, the search grid and both menus to the
 * local store and the message module. Reloads compare the old tree and view state with a freshly
 * built tree, so open groups and the selection carry over. ClearContactTree keeps that old state
 * in beforeClear_, so a clear followed by a reload still has it. ContactDrop judges and performs
 * drags, ContactMenuItemVisible decides which menu items show, and SearchStoredContacts with
 * SearchViewFor drive the search. Double-clicks, Enter and the send items all end in
 * OpenNewMessage.
 */
#include "contacts/contacts_tab.h"

#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/global_var.h"
#include "app/mydmloader.h"
#include "app/named_objects.h"
#include "app/notifications.h"
#include "contacts/contact_hits_model.h"
#include "contacts/contact_tree_model.h"
#include "contacts/contact_tree_view.h"
#include "contacts/search_box.h"
#include "gateway/tcp_sms_gw.h"
#include "gbk.h"
#include "localdata/local_store.h"
#include "riser_window.h"
#include "shell/theme_widgets.h"

namespace vedra {

namespace {

// Looks the store up by name on every call. It may be null, and each caller checks for that.
TFrameLocalDataSmsGw* Store() {
  return Mydmloader::m<TFrameLocalDataSmsGw>(names::kFrameLocalDataSmsGw);
}

// The grid's double-click, also where no row is, so that an empty grid can say so.
class GridEvents : public QObject {
 public:
  GridEvents(QObject* parent, std::function<void()> doubleClick)
      : QObject(parent), doubleClick_(std::move(doubleClick)) {}
  // The filter takes every double-click on the grid's viewport, including one where no row is. The
  // row used comes from the grid's current index, which the first click of the pair has already
  // set.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonDblClick) {
      doubleClick_();
      return true;
    }
    return false;
  }

 private:
  std::function<void()> doubleClick_;
};

}  // namespace

ContactsTab::ContactsTab(QWidget* parent) : QWidget(parent) {
  setObjectName("TabContacts");

  RzPanel3_ = new QPushButton(QStringLiteral("联系人"), this);
  RzPanel3_->setObjectName("RzPanel3");
  RzPanel3_->setFlat(true);
  RzPanel3_->setCursor(Qt::PointingHandCursor);
  RzPanel3_->setFocusPolicy(Qt::NoFocus);
  SetColour(ToQColor(kDefaultThemeColour));

  model_ = new ContactTreeModel(this);
  TreeView1_ = new ContactTreeView(this);
  TreeView1_->setModel(model_);
  TreeView1_->setStyleSheet("QTreeView { border: none; }");
  // The view asks this on every drag move and on the release, so whether a drop is accepted always
  // reflects the model's current tree.
  TreeView1_->acceptsDrop = [this](const QModelIndex& d, const QModelIndex& o) {
    return TreeView1DragOver(d, o);
  };

  PanelCheck_ = new QWidget(this);
  PanelCheck_->setObjectName("PanelCheck");
  // Opaque: without the grid (no match) the tree must not show through.
  PanelCheck_->setAutoFillBackground(true);
  PanelCheck_->setBackgroundRole(QPalette::Base);
  hits_ = new ContactHitsModel(this);
  Member_DBGrid_ = new QTableView(PanelCheck_);
  Member_DBGrid_->setObjectName("Member_DBGrid");
  Member_DBGrid_->setModel(hits_);
  Member_DBGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  Member_DBGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
  Member_DBGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Member_DBGrid_->verticalHeader()->hide();
  Member_DBGrid_->verticalHeader()->setDefaultSectionSize(22);
  Member_DBGrid_->horizontalHeader()->setHighlightSections(false);
  Member_DBGrid_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // The number column runs past the panel's edge; the numbers fit, so no bar to scroll it.
  Member_DBGrid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The name column is narrow and the number column is wider than the panel.
  Member_DBGrid_->setColumnWidth(ContactHitsModel::NameColumn, 50);
  Member_DBGrid_->setColumnWidth(ContactHitsModel::NumberColumn, 500);
  Member_DBGrid_->setWordWrap(false);
  Member_DBGrid_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The filter goes on the viewport because a scroll area's mouse events arrive there. The filter
  // object is owned by this tab.
  Member_DBGrid_->viewport()->installEventFilter(
      new GridEvents(this, [this] { Member_DBGridDblClick(); }));
  LabelNoMatch_ = new QLabel(PanelCheck_);
  LabelNoMatch_->setObjectName("LabelNoMatch");
  LabelNoMatch_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  LabelNoMatch_->setWordWrap(true);
  LabelNoMatch_->setContentsMargins(8, 16, 8, 8);
  LabelNoMatch_->hide();
  auto* panelLayout = new QVBoxLayout(PanelCheck_);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panelLayout->addWidget(Member_DBGrid_);
  // The label gets the stretch, so it fills the panel when the grid is hidden.
  panelLayout->addWidget(LabelNoMatch_, 1);
  // The panel stays hidden until ShowSearchView shows a search.
  PanelCheck_->hide();

  gridMenu_ = new QMenu(this);
  gridMenu_->setObjectName("PopupMenuGrid");
  QAction* N41 =
      gridMenu_->addAction(QStringLiteral("发 送 信 息(&S)"), this, &ContactsTab::N41Click);
  N41->setObjectName("N41");

  PopupMenuContact_ = new QMenu(this);
  PopupMenuContact_->setObjectName("PopupMenuContact");
  const std::pair<const char*, QString> items[] = {{"GroupAdd", QStringLiteral("新  增  组(&N)")},
                                                   {"GroupEdit", QStringLiteral("更改该组(&E)")},
                                                   {"GroupDel", QStringLiteral("删除该组(&D)")},
                                                   {"GroupSend", QStringLiteral("发送短信(&S)")},
                                                   {"MemberCheck", QStringLiteral("查看资料(&F)")},
                                                   {"MemberAdd", QStringLiteral("添加资料(&N)")},
                                                   {"MemberEdit", QStringLiteral("更改资料(&E)")},
                                                   {"MemberDel", QStringLiteral("删除资料(&D)")},
                                                   {"MemberSend", QStringLiteral("发送短信(&S)")}};
  // The items get only object names here. Which of them show depends on the selected node, and
  // PopupMenuContactPopup sets that each time.
  for (const auto& [name, text] : items) {
    // The group and member items are connected by the main window's dialog commands.
    QAction* a = PopupMenuContact_->addAction(text);
    a->setObjectName(name);
  }
  // The keys the tree answers for these items, shown beside them (and working while the menu is
  // open). Only one of each pair is visible at a time.
  for (const auto& [name, key] : {std::pair{"GroupEdit", Qt::Key_F2},
                                  {"GroupDel", Qt::Key_Delete},
                                  {"MemberEdit", Qt::Key_F2},
                                  {"MemberDel", Qt::Key_Delete}}) {
    QAction* a = PopupMenuContact_->findChild<QAction*>(name);
    // With WidgetShortcut, these shortcuts fire only while the menu itself has focus. That way
    // they do not compete with the tree view's own Delete and F2 signals.
    a->setShortcut(QKeySequence(key));
    a->setShortcutContext(Qt::WidgetShortcut);
  }
  // findChild searches recursively, so it reaches the menu's actions. Only the two send items are
  // handled by the tab itself.
  connect(findChild<QAction*>("GroupSend"), &QAction::triggered, this,
          &ContactsTab::GroupSendClick);
  connect(findChild<QAction*>("MemberSend"), &QAction::triggered, this,
          &ContactsTab::MemberSendClick);

  auto* area = new QWidget(this);
  auto* stack = new QGridLayout(area);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->addWidget(TreeView1_, 0, 0);
  // Both widgets share one grid cell. The panel is added later, so it is stacked above the tree,
  // and ShowSearchView raises it again whenever it is shown.
  stack->addWidget(PanelCheck_, 0, 0);  // over the tree
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(RzPanel3_);
  layout->addWidget(area, 1);

  connect(RzPanel3_, &QPushButton::clicked, this, &ContactsTab::RzPanel3Click);
  connect(TreeView1_, &ContactTreeView::doubleClickedAnywhere, this,
          &ContactsTab::TreeView1DblClick);
  connect(TreeView1_, &ContactTreeView::contactDropped, this, &ContactsTab::TreeView1DragDrop);
  connect(TreeView1_, &ContactTreeView::dropRefused, this,
          [this](const QModelIndex& dragged, const QModelIndex& over) {
            const std::string why =
                ContactDrop::Refusal(model_->tree(), model_->Node(dragged), model_->Node(over));
            // An empty reason means the refusal is silent.
            if (!why.empty()) ShowNotice(Q(why));
          });
  // Enter acts exactly like a double-click on the selected node.
  connect(TreeView1_, &ContactTreeView::enterPressed, this, &ContactsTab::TreeView1DblClick);
  connect(TreeView1_, &ContactTreeView::deletePressed, this,
          [this] { TriggerForSelected("GroupDel", "MemberDel"); });
  connect(TreeView1_, &ContactTreeView::renamePressed, this,
          [this] { TriggerForSelected("GroupEdit", "MemberEdit"); });
  connect(TreeView1_, &QTreeView::expanded, this, &ContactsTab::TreeView1Expanded);
  connect(TreeView1_, &QTreeView::collapsed, this, &ContactsTab::TreeView1Collapsed);
  connect(TreeView1_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // Item visibility is refreshed for the current selection before the menu opens. The point is
    // in viewport coordinates, hence the mapping.
    PopupMenuContactPopup();
    PopupMenuContact_->popup(TreeView1_->viewport()->mapToGlobal(at));
  });
  connect(Member_DBGrid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    gridMenu_->popup(Member_DBGrid_->viewport()->mapToGlobal(at));
  });
}

void ContactsTab::SetColour(const QColor& theme) {
  // The ends of the gradient are two mixes of the theme hue with white, and the border is a third.
  // The text colour comes from a mix with black, adjusted by ReadableShade against the bottom end.
  const Rgb hue = ToRgb(theme);
  const Rgb white{255, 255, 255};
  const Rgb top = MixColours(hue, white, 0.9);
  const Rgb bottom = MixColours(hue, white, 0.75);
  // The text reads on the darker end of the gradient, and so on all of it.
  RzPanel3_->setStyleSheet(
      QStringLiteral(
          "#RzPanel3 { text-align: left; padding: 4px 8px; font-weight: bold;"
          " color: %1; border: none; border-bottom: 1px solid %2;"
          " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %3, stop:1 %4); }")
          .arg(ToQColor(ReadableShade(MixColours(hue, {0, 0, 0}, 0.5), bottom)).name(),
               ToQColor(MixColours(hue, white, 0.45)).name(), ToQColor(top).name(),
               ToQColor(bottom).name()));
}

void ContactsTab::AttachSearchBox(ContactSearchBox* box) {
  // search_ stays null until a box is attached, and every search handler checks for that.
  search_ = box;
  connect(box, &ContactSearchBox::clicked, this, &ContactsTab::CheckIsdnClick);
  connect(box, &ContactSearchBox::changed, this, &ContactsTab::CheckIsdnChange);
  connect(box, &ContactSearchBox::exited, this, &ContactsTab::CheckIsdnExit);
  // The clear button only empties the edit. The edit's textChanged then runs CheckIsdnChange,
  // which restores the tree.
  connect(box, &ContactSearchBox::clearClicked, this, &ContactsTab::btn_msgClick);
}

// --- the tree -----------------------------------------------------------------------------

void ContactsTab::ReloadContactTree() {
  TFrameLocalDataSmsGw* store = Store();
  // With no store, the tree is emptied but beforeClear_ is left alone, so a later reload with a
  // store still uses the stash.
  if (!store) {
    model_->Clear();
    return;
  }
  // A stash from ClearContactTree takes priority, because after a clear the model is empty and
  // nothing shows as open. The stash is consumed by this reload.
  ContactTree before = beforeClear_ ? std::move(beforeClear_->first) : model_->tree();
  const ContactTreeViewState shown = beforeClear_ ? beforeClear_->second : CurrentViewState();
  beforeClear_.reset();
  ContactTree after = BuildContactTree(*store, Mydmloader::g(gv::kIsdn));
  // The old open groups and selection are mapped onto the new tree before SetTree. SetTree closes
  // every group, so the state is applied only afterwards.
  const ContactTreeViewState state = ViewStateAfterRebuild(before, shown, after);
  model_->SetTree(std::move(after));
  ApplyViewState(state);
}

void ContactsTab::ClearContactTree() {
  // The state is stashed only when the tree had groups. A second clear of an already empty tree
  // keeps the first stash.
  if (model_->tree().GroupCount() > 0) beforeClear_.emplace(model_->tree(), CurrentViewState());
  model_->Clear();
}

void ContactsTab::CollapseTree() {
  // Each collapse emits collapsed, and TreeView1Collapsed turns that into the model's closed-group
  // image.
  for (int row = 0; row < model_->rowCount(); ++row) TreeView1_->collapse(model_->index(row, 0));
  TreeView1_->selectionModel()->clear();
}

ContactTreeViewState ContactsTab::CurrentViewState() const {
  ContactTreeViewState state;
  for (int g = 0; g < model_->rowCount(); ++g)
    if (TreeView1_->isExpanded(model_->index(g, 0))) state.open.push_back(std::size_t(g));
  state.selected = SelectedNode();
  return state;
}

void ContactsTab::ApplyViewState(const ContactTreeViewState& state) {
  for (std::size_t g : state.open) {
    const QModelIndex group = model_->IndexOf(ContactTreeNode::GroupNode(g));
    // Only groups with contacts are expanded, the same rule the view's press handler follows.
    if (model_->rowCount(group) > 0) TreeView1_->expand(group);
  }
  const QModelIndex selected = model_->IndexOf(state.selected);
  if (!selected.isValid()) return;
  TreeView1_->selectionModel()->setCurrentIndex(
      selected, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  TreeView1_->scrollTo(selected);
}

void ContactsTab::TriggerForSelected(const char* groupItem, const char* memberItem) {
  // With neither a contact nor a group selected, item stays null and nothing is triggered.
  const ContactTreeNode::Kind kind = SelectedNode().kind;
  const char* item = kind == ContactTreeNode::Kind::Contact ? memberItem
                     : kind == ContactTreeNode::Kind::Group ? groupItem
                                                            : nullptr;
  if (!item) return;
  // Visibility is refreshed first, so a key triggers only an item the menu would offer for this
  // node.
  PopupMenuContactPopup();
  if (QAction* a = PopupMenuContact_->findChild<QAction*>(item); a && a->isVisible()) a->trigger();
}

ContactTreeNode ContactsTab::SelectedNode() const {
  const QModelIndexList selected = TreeView1_->selectionModel()->selectedRows();
  // The view allows single selection, so the first selected row is the only one.
  return selected.isEmpty() ? ContactTreeNode{} : model_->Node(selected.first());
}

void ContactsTab::OpenNewMessage(const std::string& recipients) {
  Mydmloader::setvalue(kContactisdn, recipients);
  Notify(notify::kOpenFunction, kMessageModule, kNewMessageFunction);
}

void ContactsTab::TreeView1DblClick() {
  // This works for a group or a contact alike. When NodeRecipients yields nothing, no message
  // window is opened.
  if (auto recipients = NodeRecipients(model_->tree(), SelectedNode())) OpenNewMessage(*recipients);
}

void ContactsTab::GroupSendClick() { TreeView1DblClick(); }

void ContactsTab::MemberSendClick() {
  const ContactTreeNode node = SelectedNode();
  // Unlike GroupSendClick, this acts only when a contact is selected.
  if (node.kind != ContactTreeNode::Kind::Contact) return;
  if (auto number = NodeRecipients(model_->tree(), node)) OpenNewMessage(*number);
}

void ContactsTab::RzPanel3Click() {
  const QModelIndex selected = model_->IndexOf(SelectedNode());
  // A click on the title closes the selected contact's group, or toggles a selected group that has
  // contacts. In every case it then hides the search panel, even if the search box still holds
  // text.
  if (selected.parent().isValid()) {
    TreeView1_->collapse(selected.parent());
  } else if (selected.isValid() && model_->rowCount(selected) > 0) {
    if (TreeView1_->isExpanded(selected))
      TreeView1_->collapse(selected);
    else
      TreeView1_->expandRecursively(selected);
  }
  PanelCheck_->hide();
}

void ContactsTab::PopupMenuContactPopup() {
  const ContactTreeNode::Kind kind = SelectedNode().kind;
  // Every item in kContactMenuItems is shown or hidden for the selected node's kind. A name with
  // no matching action is skipped.
  for (const char* item : kContactMenuItems)
    if (QAction* a = PopupMenuContact_->findChild<QAction*>(item))
      a->setVisible(ContactMenuItemVisible(item, kind));
}

// This keeps the model's group image in step with the view, so the image is 8 while the group is
// expanded.
void ContactsTab::TreeView1Expanded(const QModelIndex& index) { model_->SetGroupOpen(index, true); }

void ContactsTab::TreeView1Collapsed(const QModelIndex& index) {
  model_->SetGroupOpen(index, false);
}

bool ContactsTab::TreeView1DragOver(const QModelIndex& dragged, const QModelIndex& over) const {
  return ContactDrop::Accepts(model_->tree(), model_->Node(dragged), model_->Node(over));
}

void ContactsTab::TreeView1DragDrop(const QModelIndex& dragged, const QModelIndex& onto) {
  TFrameLocalDataSmsGw* store = Store();
  auto* gateway = Mydmloader::m<TFrameTcpSmsGw>(names::kFrameTcpSmsGw);
  // Without the store or the gateway, the drop is dropped without any notice.
  if (!store || !gateway) return;
  ContactDrop drop(*store, *gateway, *this);
  // A notice appears only when Drop fails and gives a reason.
  if (!drop.Drop(Mydmloader::g(gv::kIsdn), model_->tree(), model_->Node(dragged),
                 model_->Node(onto)) &&
      !drop.refusal().empty())
    ShowNotice(Q(drop.refusal()));
}

// --- the search ---------------------------------------------------------------------------

void ContactsTab::ShowSearchView(const QString& text) {
  // This uses the hit count already in the model, so SearchContacts must run first, as
  // CheckIsdnChange does.
  const ContactSearchView view = SearchViewFor(G(text), std::size_t(hits_->rowCount()));
  Member_DBGrid_->setVisible(view.showGrid);
  LabelNoMatch_->setText(Q(view.message));
  LabelNoMatch_->setVisible(!view.message.empty());
  PanelCheck_->setVisible(view.showSearch);
  // Raising puts the panel above the tree in the shared grid cell.
  if (view.showSearch) PanelCheck_->raise();
}

void ContactsTab::SearchContacts(const QString& text) {
  TFrameLocalDataSmsGw* store = Store();
  const std::string owner = Mydmloader::g(gv::kIsdn);
  // Empty text, no store or no signed-in number all leave the grid empty.
  if (text.isEmpty() || !store || owner.empty()) {
    hits_->SetHits({});
    return;
  }
  hits_->SetHits(SearchStoredContacts(*store, owner, G(text)));
  // The first hit is made current, so a double-click or the grid menu acts on it without a prior
  // click.
  if (hits_->rowCount() > 0) Member_DBGrid_->setCurrentIndex(hits_->index(0, 0));
}

void ContactsTab::CheckIsdnClick() {
  // The hint is no text of the box, so a click keeps what the user has typed; an empty box keeps
  // the tree until something is typed.
  if (search_) ShowSearchView(search_->edit()->text());
}

void ContactsTab::CheckIsdnChange(const QString& text) {
  // Only typing asks for the page to come to the front. Emptying the box does not.
  if (!text.isEmpty()) emit pageWanted();
  SearchContacts(text);
  ShowSearchView(text);
  if (search_) search_->clearButton()->setVisible(!text.isEmpty());
}

void ContactsTab::CheckIsdnExit() {
  // Leaving the box hides the search only when the box is empty. With text in it, the results stay
  // on screen.
  if (!search_ || !search_->edit()->text().isEmpty()) return;
  PanelCheck_->hide();
  search_->clearButton()->hide();
}

void ContactsTab::btn_msgClick() {
  if (search_) search_->edit()->clear();
}

void ContactsTab::Member_DBGridDblClick() {
  // An empty grid gets a notice instead of opening a message.
  if (hits_->rowCount() == 0) {
    ShowNotice(QStringLiteral("请选择有效数据"));
    return;
  }
  const QModelIndex current = Member_DBGrid_->currentIndex();
  // With no current row, the first hit is used. With row 3 current, hits()[3] is used.
  const ContactRecord& hit = hits_->hits()[current.isValid() ? current.row() : 0];
  // A hit without the number column still opens a new message, with empty recipients.
  OpenNewMessage(kMemberIsdnColumn < hit.size() ? hit[kMemberIsdnColumn] : std::string());
}

// The grid menu's send item does exactly what a double-click on the grid does.
void ContactsTab::N41Click() { Member_DBGridDblClick(); }

}  // namespace vedra
