// The contact search runs on every keystroke in the search box, so a search over the
// subscriber's 10,000 contacts, every step included (reading them from the local store, matching,
// copying the hits out), should stay within 2 ms (median). Beside it the first search after the
// contacts table changed, which reads the contacts again. The store holds another subscriber's
// 10,000 contacts as well.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "contacts/contact_search.h"
#include "localdata/local_store.h"
#include "platform/codec.h"

namespace {

namespace fs = std::filesystem;
using vedra::ContactRecord;
using vedra::TFrameLocalDataSmsGw;

constexpr const char* kOwner = "13900000000";
constexpr const char* kOther = "13700000000";
constexpr int kGroups = 100;

// 10,000 contacts in 100 groups, with names as they come: common surnames far more often than rare
// ones, one or two given-name characters, a few Latin names; numbers of the usual mobile prefixes.
// Ordered by name like the store's query.
std::vector<ContactRecord> Contacts(const char* owner, unsigned seed) {
  const std::vector<std::string> surnames = {
      "王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴",   "周",   "徐",   "孙",  "马", "朱",
      "胡", "郭", "何", "高", "林", "罗", "郑", "梁", "谢",   "宋",   "唐",   "许",  "韩", "冯",
      "邓", "曹", "彭", "曾", "肖", "田", "董", "袁", "潘",   "于",   "蒋",   "蔡",  "余", "杜",
      "叶", "程", "苏", "魏", "吕", "丁", "任", "沈", "欧阳", "司马", "诸葛", "上官"};
  const std::vector<std::string> given = {
      "伟", "芳", "娜", "秀", "英", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰",
      "娟", "涛", "明", "超", "兰", "霞", "平", "刚", "桂", "文", "华", "建", "国", "红", "玉",
      "小", "春", "梅", "海", "鑫", "淼", "喆", "犇", "子", "涵", "浩", "宇", "欣", "怡", "博",
      "晨", "思", "雨", "佳", "琪", "俊", "嘉", "颖", "婷", "雪", "鹏", "飞", "龙", "凤", "云"};
  const std::vector<std::string> latin = {"Tom", "Lily", "Li Lei", "Anna", "Kevin Wang"};
  const char* prefixes[] = {"138", "139", "135", "136", "137", "150", "151", "158", "159", "188"};
  std::mt19937 random(seed);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  std::vector<ContactRecord> contacts;
  for (int k = 0; k < 10000; ++k) {
    std::string name;
    if (pick(50) == 0) {
      name = latin[pick(latin.size())];
    } else {
      // Squaring favours the front of the list: the common surnames.
      std::size_t s = pick(surnames.size()) * pick(surnames.size()) / surnames.size();
      name = surnames[s];
      name += given[pick(given.size())];
      if (pick(3) != 0) name += given[pick(given.size())];
    }
    std::string isdn = prefixes[pick(std::size(prefixes))];
    while (isdn.size() < 11) isdn += static_cast<char>('0' + pick(10));
    const std::string group = "g" + std::to_string(k % kGroups);
    contacts.push_back({std::to_string(seed) + "-" + std::to_string(k), group, owner, isdn,
                        vedra::ToGbk(name), "", "2024-06-13 10:00:00", "0", "user@example.com", "",
                        "", "", "", ""});
  }
  std::sort(contacts.begin(), contacts.end(), [](const auto& a, const auto& b) {
    return a[vedra::kMemberNameColumn] < b[vedra::kMemberNameColumn];
  });
  return contacts;
}

// The store with both subscribers' contacts, built once in a folder of its own.
struct Populated {
  fs::path folder;
  std::unique_ptr<TFrameLocalDataSmsGw> store;

  Populated() {
    std::random_device rd;
    folder = fs::temp_directory_path() / ("vedra-bench-search-" + std::to_string(rd()));
    fs::create_directories(folder / "datas");
    store = std::make_unique<TFrameLocalDataSmsGw>(folder.string() + "/");
    std::string reply;
    for (const auto& [owner, seed] : {std::pair{kOwner, 20240613u}, std::pair{kOther, 7u}})
      for (const ContactRecord& c : Contacts(owner, seed))
        store->InsertContact(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10],
                             c[11], c[12], c[13], reply);
  }
  ~Populated() {
    store.reset();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  static Populated& Get() {
    static Populated p;
    return p;
  }
};

const char* const kTexts[] = {"zs", "138", "z?", "王小", "?"};

void Report(benchmark::State& state, std::size_t hits) {
  state.counters["hits"] = static_cast<double>(hits);
}

void SearchStored(benchmark::State& state, const char* textUtf8) {
  auto& p = Populated::Get();
  const std::string text = vedra::ToGbk(textUtf8);
  std::size_t hits = 0;
  for (auto _ : state) {
    auto found = vedra::SearchStoredContacts(*p.store, kOwner, text);
    hits = found.size();
    benchmark::DoNotOptimize(found);
  }
  Report(state, hits);
}

// A contact's remark changes (as a synchronisation would) before every search.
void SearchAfterAChange(benchmark::State& state, const char* textUtf8) {
  auto& p = Populated::Get();
  const std::string text = vedra::ToGbk(textUtf8);
  std::string reply;
  std::size_t hits = 0;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    p.store->UpdateContact("20240613-42", "", "", "", "", std::to_string(++round), "", "", "", "",
                           "", "", "", "", reply);
    state.ResumeTiming();
    auto found = vedra::SearchStoredContacts(*p.store, kOwner, text);
    hits = found.size();
    benchmark::DoNotOptimize(found);
  }
  Report(state, hits);
}

const bool registered = [] {
  for (const char* text : kTexts) {
    const std::string name = std::string("search \"") + text + "\"";
    benchmark::RegisterBenchmark(name.c_str(), SearchStored, text)->Unit(benchmark::kMicrosecond);
    vedra::bench::SetTimeLimit(name, 2e-3);
  }
  benchmark::RegisterBenchmark("search \"zs\" after a change", SearchAfterAChange, "zs")
      ->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace
