// The contact list module's table at 10,000 contacts: opening it after the contacts changed (the
// store's list read again, the group names, the model filled, the table painted), a keystroke in
// its filter (the tree's search over the list, the model refilled, the table painted), and a
// click on a column title (sorted by that column, painted). The table is set up as the module's
// frame sets it up; the frame adds only its buttons.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "bench_ratio.h"
#include "contact_list_model.h"
#include "localdata/local_store.h"
#include "localdata/query_records.h"
#include "platform/codec.h"

namespace {

namespace fs = std::filesystem;
using vedra::TFrameLocalDataSmsGw;
using vedra::modules::ContactListModel;

constexpr const char* kOwner = "13900000000";
constexpr int kContacts = 10000;
constexpr int kPerGroup = 100;

[[maybe_unused]] const bool kLimits[] = {
    vedra::bench::SetTimeLimit("contact list open, 10,000", 0.100),
    vedra::bench::SetTimeLimit("contact list filter keystroke, 10,000", 0.005),
    vedra::bench::SetTimeLimit("contact list sort by a column, 10,000", 0.100),
};

// A store with 10,000 contacts of the subscriber in groups of 100, names of a surname and one or
// two given-name characters (as the contacts benchmark makes them).
struct Populated {
  fs::path folder;
  std::unique_ptr<TFrameLocalDataSmsGw> store;
  Populated() {
    std::random_device rd;
    folder = fs::temp_directory_path() / ("vedra-bench-contact-list-" + std::to_string(rd()));
    fs::create_directories(folder / "datas");
    store = std::make_unique<TFrameLocalDataSmsGw>(folder.string() + "/");
    const char* const surnames[] = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴",
                                    "徐", "孙", "胡", "朱", "高", "林", "何", "郭", "马", "罗"};
    const char* const given[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋",
                                 "勇", "艳", "杰", "涛", "明", "超", "兰", "霞", "平", "刚"};
    std::mt19937 random(20261213);
    std::string reply;
    for (int g = 0; g < kContacts / kPerGroup; ++g)
      store->InsertGroup("g" + std::to_string(g), kOwner, vedra::ToGbk("组") + std::to_string(g),
                         "", "0", reply);
    TFrameLocalDataSmsGw::Records records;
    for (int k = 0; k < kContacts; ++k) {
      std::string name = vedra::ToGbk(surnames[random() % 20]) + vedra::ToGbk(given[random() % 20]);
      if (random() % 3) name += vedra::ToGbk(given[random() % 20]);
      records.push_back({std::to_string(k), "g" + std::to_string(k / kPerGroup), kOwner,
                         std::to_string(13000000000LL + random() % 1000000000LL), name,
                         vedra::ToGbk("备注"), "2026-12-13 10:00:00", "1", "", "", "", "", "", ""});
    }
    store->InsertContacts(records, reply);
  }
  ~Populated() {
    store.reset();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  static Populated& Get() {
    static Populated made;
    return made;
  }
  void Touch(int round) {
    std::string reply;
    store->UpdateContact("7", "", "", "", "", std::to_string(round), "", "", "", "", "", "", "", "",
                         reply);
  }
  std::map<std::string, std::string> GroupNames() {
    std::map<std::string, std::string> names;
    std::string reply;
    store->QueryGroup(kOwner, "", "", reply);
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
    list.model.SetContacts(p.store->OwnerContacts(kOwner), p.GroupNames());
    list.view.viewport()->repaint();
  }
  if (list.model.rowCount() != kContacts) state.SkipWithError("the list lacks contacts");
}

void Keystroke(benchmark::State& state) {
  auto& p = Populated::Get();
  ListOnScreen list;
  list.model.SetContacts(p.store->OwnerContacts(kOwner), p.GroupNames());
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
  list.model.SetContacts(p.store->OwnerContacts(kOwner), p.GroupNames());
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
