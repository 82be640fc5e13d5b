// The contacts page: rebuilding the tree from the local store (the store read after a change of
// its contacts table, the tree data, the model reset and a paint of the tree) at 10,000 and at
// 100,000 contacts, which must grow linearly; and a keystroke in the search box with the grid
// refilled and painted, at 10,000 contacts, and typing a name in full pinyin at 100,000.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableView>
#include <QTreeView>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "contacts/contact_hits_model.h"
#include "contacts/contact_tree.h"
#include "contacts/contact_tree_model.h"
#include "localdata/local_store.h"
#include "named_contacts_store.h"
#include "platform/codec.h"

namespace {

using vedra::TFrameLocalDataSmsGw;

constexpr const char* kOwner = "13900000000";

[[maybe_unused]] const bool kLimits[] = {
    vedra::bench::SetTimeLimit("ReloadContactTree 10,000", 0.100),
    vedra::bench::SetTimeLimit("ReloadContactTree 100,000", 1.0),
    vedra::bench::SetRatioLimit("ReloadContactTree 100,000", 1.5),
    vedra::bench::SetTimeLimit("search keystroke with the grid, 10,000", 0.005),
    vedra::bench::SetTimeLimit("search keystroke with the grid, 100,000, full pinyin", 0.002),
};

// The program's application: main makes it (bench_main.cpp), offscreen unless QT_QPA_PLATFORM
// says otherwise, and it goes when main returns.
QApplication& App() { return *qApp; }

// The store with `contacts` contacts of the subscriber, made once for each count.
vedra::bench::NamedContactsStore& Populated(int contacts) {
  static std::map<int, std::unique_ptr<vedra::bench::NamedContactsStore>> made;
  auto& p = made[contacts];
  if (!p)
    p = std::make_unique<vedra::bench::NamedContactsStore>(kOwner, contacts, 20261212, "", "0");
  return *p;
}

// The tree as the window shows it: model and a visible view, painted once per rebuild.
struct TreeOnScreen {
  QApplication& app = App();  // before any widget
  vedra::ContactTreeModel model;
  QTreeView view;
  TreeOnScreen() {
    view.setModel(&model);
    view.setUniformRowHeights(true);
    view.resize(230, 400);
    view.show();
  }
  void Reload(TFrameLocalDataSmsGw& store) {
    model.SetTree(vedra::BuildContactTree(store, kOwner));
    view.viewport()->repaint();
  }
};

void Reload(benchmark::State& state, int contacts, int times) {
  auto& p = Populated(contacts);
  TreeOnScreen tree;
  int round = 0;
  for (auto _ : state) {
    for (int t = 0; t < times; ++t) {
      state.PauseTiming();
      p.Touch(++round);
      state.ResumeTiming();
      tree.Reload(p.store());
    }
  }
  if (tree.model.tree().TotalContacts() != std::size_t(contacts))
    state.SkipWithError("the tree lacks contacts");
  state.counters["per contact"] =
      benchmark::Counter(double(contacts) * times, benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

// Texts typed one key at a time, initials and full pinyin, `count` contacts.
void Keystroke(benchmark::State& state, int count, std::vector<std::string> texts) {
  auto& p = Populated(count);
  App();
  vedra::ContactHitsModel hits;
  QTableView grid;
  grid.setModel(&hits);
  grid.resize(230, 400);
  grid.show();
  // The first search after the contacts changed reads them and builds the search's index
  // (bench_search measures it); keystrokes come after it.
  vedra::SearchStoredContacts(p.store(), kOwner, texts[0]);
  std::size_t found = 0;
  std::size_t k = 0;
  for (auto _ : state) {
    hits.SetHits(vedra::SearchStoredContacts(p.store(), kOwner, texts[k++ % texts.size()]));
    if (hits.rowCount() > 0) grid.setCurrentIndex(hits.index(0, 0));
    grid.viewport()->repaint();
    found += hits.rowCount();
  }
  state.counters["hits"] = benchmark::Counter(double(found), benchmark::Counter::kAvgIterations);
}

const bool registered = [] {
  benchmark::RegisterBenchmark("ReloadContactTree 10,000", Reload, 10000, 1)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ReloadContactTree 100,000", Reload, 100000, 1)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(5);
  // Its baseline is ten rebuilds of 10,000: a ratio near 1 is a cost that grows linearly.
  benchmark::RegisterBenchmark("ReloadContactTree 100,000/baseline", Reload, 10000, 10)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(5);
  benchmark::RegisterBenchmark("search keystroke with the grid, 10,000", Keystroke, 10000,
                               std::vector<std::string>{"z", "zs", "w", "wm"})
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark(
      "search keystroke with the grid, 100,000, full pinyin", Keystroke, 100000,
      std::vector<std::string>{"z", "zh", "zha", "zhan", "zhang", "zhangw", "zhangwe", "zhangwei",
                               "w", "wa", "wan", "wang", "wangm", "wangmi", "wangmin", "wangming"})
      ->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace
