// The contact list module's table at 10,000 contacts: opening it after the contacts changed (the
// store's list read again, the group names, the model filled, the table painted), a keystroke in
// its filter (the tree's search over the list, the model refilled, the table painted), and a
// click on a column title (sorted by that column, painted). The table is set up as the module's
// frame sets it up; the frame adds only its buttons.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <map>
#include <memory>
#include <string>

#include "bench_ratio.h"
#include "contact_list_model.h"
#include "localdata/local_store.h"
#include "localdata/query_records.h"
#include "named_contacts_store.h"
#include "platform/codec.h"

namespace {

using vedra::TFrameLocalDataSmsGw;
using vedra::modules::ContactListModel;

constexpr const char* kOwner = "13900000000";
constexpr int kContacts = 10000;

[[maybe_unused]] const bool kLimits[] = {
    vedra::bench::SetTimeLimit("contact list open, 10,000", 0.100),
    vedra::bench::SetTimeLimit("contact list filter keystroke, 10,000", 0.005),
    vedra::bench::SetTimeLimit("contact list sort by a column, 10,000", 0.100),
};

// The store with 10,000 contacts of the subscriber, and the names of their groups.
struct Populated : vedra::bench::NamedContactsStore {
  Populated() : NamedContactsStore(kOwner, kContacts, 20261213, "备注", "1") {}
  static Populated& Get() {
    static Populated made;
    return made;
  }
  std::map<std::string, std::string> GroupNames() {
    std::map<std::string, std::string> names;
    std::string reply;
    store().QueryGroup(kOwner, "", "", reply);
    if (auto groups = vedra::QueryRecords(reply))
      for (const auto& g : *groups)
        if (g.size() >= 3) names.emplace(g[0], g[2]);
    return names;
  }
};

// The table as the frame shows it, in a function window's size.
struct ListOnScreen {
  ContactListModel model;
  QTableView view;
  ListOnScreen() {
    view.setModel(&model);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    view.setSortingEnabled(true);
    view.verticalHeader()->hide();
    view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + 6);
    view.horizontalHeader()->setStretchLastSection(true);
    view.setWordWrap(false);
    view.resize(680, 440);
    view.show();
  }
};

void Open(benchmark::State& state) {
  auto& p = Populated::Get();
  ListOnScreen list;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    p.Touch(++round);
    state.ResumeTiming();
    list.model.SetContacts(p.store().OwnerContacts(kOwner), p.GroupNames());
    list.view.viewport()->repaint();
  }
  if (list.model.rowCount() != kContacts) state.SkipWithError("the list lacks contacts");
}

void Keystroke(benchmark::State& state) {
  auto& p = Populated::Get();
  ListOnScreen list;
  list.model.SetContacts(p.store().OwnerContacts(kOwner), p.GroupNames());
  // Typing "zs", then "138", then emptying the box: each step one keystroke.
  const std::string texts[] = {"z", "zs", "1", "13", "138", ""};
  std::size_t shown = 0;
  int k = 0;
  for (auto _ : state) {
    list.model.SetFilter(texts[k++ % 6]);
    list.view.viewport()->repaint();
    shown += list.model.rowCount();
  }
  state.counters["rows"] = benchmark::Counter(double(shown), benchmark::Counter::kAvgIterations);
}

void Sort(benchmark::State& state) {
  auto& p = Populated::Get();
  ListOnScreen list;
  list.model.SetContacts(p.store().OwnerContacts(kOwner), p.GroupNames());
  int k = 0;
  for (auto _ : state) {
    // Name, number, group, in turn: a click on another title each time.
    list.view.sortByColumn(k++ % 3, Qt::AscendingOrder);
    list.view.viewport()->repaint();
  }
}

const bool registered = [] {
  benchmark::RegisterBenchmark("contact list open, 10,000", Open)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("contact list filter keystroke, 10,000", Keystroke)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("contact list sort by a column, 10,000", Sort)
      ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
