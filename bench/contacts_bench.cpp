// The contacts page: rebuilding the tree from the local store (the store read after a change of
// its contacts table, the tree data, the model reset and a paint of the tree) at 10,000 and at
// 100,000 contacts, which must grow linearly; and a keystroke in the search box with the grid
// refilled and painted, at 10,000 contacts, and typing a name in full pinyin at 100,000.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableView>
#include <QTreeView>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "contacts/contact_hits_model.h"
#include "contacts/contact_tree.h"
#include "contacts/contact_tree_model.h"
#include "localdata/local_store.h"
#include "platform/codec.h"

namespace {

namespace fs = std::filesystem;
using vedra::TFrameLocalDataSmsGw;

constexpr const char* kOwner = "13900000000";
constexpr int kPerGroup = 100;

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

// A program folder whose store holds `contacts` contacts of the subscriber in groups of 100,
// with names of one surname and one or two given-name characters.
struct Populated {
  fs::path folder;
  std::unique_ptr<TFrameLocalDataSmsGw> store;

  explicit Populated(int contacts) {
    std::random_device rd;
    folder = fs::temp_directory_path() / ("vedra-bench-contacts-" + std::to_string(rd()));
    fs::create_directories(folder / "datas");
    store = std::make_unique<TFrameLocalDataSmsGw>(folder.string() + "/");
    const char* const surnames[] = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴",
                                    "徐", "孙", "胡", "朱", "高", "林", "何", "郭", "马", "罗"};
    const char* const given[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋",
                                 "勇", "艳", "杰", "涛", "明", "超", "兰", "霞", "平", "刚"};
    std::mt19937 random(20261212);
    std::string reply;
    for (int g = 0; g < contacts / kPerGroup; ++g)
      store->InsertGroup("g" + std::to_string(g), kOwner, vedra::ToGbk("组") + std::to_string(g),
                         "", "0", reply);
    for (int k = 0; k < contacts; ++k) {
      std::string name = vedra::ToGbk(surnames[random() % 20]) + vedra::ToGbk(given[random() % 20]);
      if (random() % 3) name += vedra::ToGbk(given[random() % 20]);
      const std::string isdn = std::to_string(13000000000LL + random() % 1000000000LL);
      store->InsertContact(std::to_string(k), "g" + std::to_string(k / kPerGroup), kOwner, isdn,
                           name, "", "2026-12-12 10:00:00", "0", "", "", "", "", "", "", reply);
    }
  }
  ~Populated() {
    store.reset();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  static Populated& Get(int contacts) {
    static std::map<int, std::unique_ptr<Populated>> made;
    auto& p = made[contacts];
    if (!p) p = std::make_unique<Populated>(contacts);
    return *p;
  }

  // A contact's remark changes, as a drop or an import changes the table before a rebuild.
  void Touch(int round) {
    std::string reply;
    store->UpdateContact("7", "", "", "", "", std::to_string(round), "", "", "", "", "", "", "", "",
                         reply);
  }
};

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
  auto& p = Populated::Get(contacts);
  TreeOnScreen tree;
  int round = 0;
  for (auto _ : state) {
    for (int t = 0; t < times; ++t) {
      state.PauseTiming();
      p.Touch(++round);
      state.ResumeTiming();
      tree.Reload(*p.store);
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
  auto& p = Populated::Get(count);
  App();
  vedra::ContactHitsModel hits;
  QTableView grid;
  grid.setModel(&hits);
  grid.resize(230, 400);
  grid.show();
  // The first search after the contacts changed reads them and builds the search's index
  // (bench_search measures it); keystrokes come after it.
  vedra::SearchStoredContacts(*p.store, kOwner, texts[0]);
  std::size_t found = 0;
  std::size_t k = 0;
  for (auto _ : state) {
    hits.SetHits(vedra::SearchStoredContacts(*p.store, kOwner, texts[k++ % texts.size()]));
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
