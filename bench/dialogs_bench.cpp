// What follows a dialog's accepted change: the local update of notification 1048 and the
// rebuild of the contacts tree (store read, tree data, model reset, one paint), with 10,000
// contacts of the subscriber in 100 groups. Each must take at most 150 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeView>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "bench_ratio.h"
#include "contacts/contact_tree.h"
#include "contacts/contact_tree_model.h"
#include "localdata/local_mirror.h"
#include "localdata/local_store.h"
#include "platform/codec.h"

namespace {

namespace fs = std::filesystem;
constexpr const char* kOwner = "13900000000";
constexpr int kGroups = 100;
constexpr int kContacts = 10000;

const char* const kOperations[] = {"GroupAdd",    "GroupEdit",  "ContactAdd",
                                   "ContactEdit", "ContactDel", "GroupDelT"};
[[maybe_unused]] const bool kLimits = [] {
  for (const char* op : kOperations)
    vedra::bench::SetTimeLimit(std::string(op) + " and the rebuild, 10,000", 0.150);
  return true;
}();

// The program's application: main makes it (bench_main.cpp), offscreen unless QT_QPA_PLATFORM
// says otherwise, and it goes when main returns.
QApplication& App() { return *qApp; }

// The subscriber's store and the tree on screen over it.
struct Window {
  QApplication& app = App();
  fs::path folder;
  std::unique_ptr<vedra::TFrameLocalDataSmsGw> store;
  vedra::ContactTreeModel model;
  QTreeView view;
  int serial = 100000;
  bool refused = false;  // a notice instead of a change

  Window() {
    std::random_device rd;
    folder = fs::temp_directory_path() / ("vedra-bench-dialogs-" + std::to_string(rd()));
    fs::create_directories(folder / "datas");
    store = std::make_unique<vedra::TFrameLocalDataSmsGw>(folder.string() + "/");
    std::string reply;
    for (int g = 0; g < kGroups; ++g)
      store->InsertGroup(std::to_string(g), kOwner, vedra::ToGbk("组") + std::to_string(g), "t",
                         "0", reply);
    std::mt19937 random(20261212);
    for (int k = 0; k < kContacts; ++k)
      store->InsertContact(std::to_string(k), std::to_string(k % kGroups), kOwner,
                           std::to_string(13000000000LL + random() % 1000000000LL),
                           vedra::ToGbk("联系人") + std::to_string(random() % 10000), "", "t", "1",
                           "", "", "", "", "", "", reply);
    view.setModel(&model);
    view.setUniformRowHeights(true);
    view.resize(230, 400);
    view.show();
  }
  ~Window() {
    store.reset();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }

  // What the main window does after the dialog has closed.
  void Mirror(const std::string& operation, const std::string& values) {
    refused = refused || !vedra::MirrorLocalChange(*store, kOwner, operation, values).empty();
    model.SetTree(vedra::BuildContactTree(*store, kOwner));
    view.viewport()->repaint();
  }

  std::string Contact(const std::string& sn, const std::string& group) {
    return sn + "|" + group + "|" + kOwner + "|1370000" + sn.substr(sn.size() - 4) + "|" +
           vedra::ToGbk("新人") + "||t|1|a@b.cn||||||";
  }
};

void AfterDialog(benchmark::State& state, const std::string& operation) {
  Window w;
  w.Mirror("", "");  // the tree as it stands before the first change
  for (auto _ : state) {
    const std::string sn = std::to_string(++w.serial);
    if (operation == "GroupAdd") {
      w.Mirror(operation, "g" + sn + "|" + kOwner + "|" + sn + "|t|0|");
    } else if (operation == "GroupEdit") {
      w.Mirror(operation, "7|" + std::string(kOwner) + "|" + sn + "|t|0|");
    } else if (operation == "ContactAdd") {
      w.Mirror(operation, w.Contact(sn, "3"));
    } else if (operation == "ContactEdit") {
      w.Mirror(operation, "17|4|" + std::string(kOwner) + "|13700001234|" + sn + "||||||||||");
    } else if (operation == "ContactDel") {
      state.PauseTiming();
      w.Mirror("ContactAdd", w.Contact(sn, "5"));
      state.ResumeTiming();
      w.Mirror(operation, sn + "|");
    } else if (operation == "GroupDelT") {
      // The group of 100 contacts moves into another; a new one takes its place for the next.
      state.PauseTiming();
      const int g = w.serial % kGroups;
      const std::string from = std::to_string(g), to = std::to_string((g + 1) % kGroups);
      std::string reply;
      w.store->InsertGroup(from, kOwner, "g" + sn, "t", "0", reply);
      state.ResumeTiming();
      w.Mirror(operation, from + "|" + to + "|");
    }
  }
  if (w.refused) state.SkipWithError("the store refused the values");
  if (w.model.tree().TotalContacts() < std::size_t(kContacts))
    state.SkipWithError("the tree lost contacts");
}

const bool registered = [] {
  for (const char* op : kOperations)
    benchmark::RegisterBenchmark((std::string(op) + " and the rebuild, 10,000").c_str(),
                                 AfterDialog, std::string(op))
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
