// The contact search runs on every keystroke in the search box, so a search over the
// subscriber's 10,000 contacts, and over 100,000, every step included (reading them from the
// local store, matching by initials and full pinyin, the hits), should stay within 2 ms
// (median). Beside it the first search after the contacts table changed: in the client the
// change rebuilds the contacts tree, which reads the list again, and the search builds its index
// of that list: within 50 ms at 100,000 contacts, the index itself within 48 ms and under 20 MB.
// Also the same search when nothing read the list before it (a change by another program), and
// the store's read alone, without limits. The store holds another subscriber's 10,000 contacts
// as well.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "bench_ratio.h"
#include "contacts/contact_search.h"
#include "contacts/contact_tree.h"
#include "localdata/local_store.h"
#include "platform/codec.h"

namespace {

namespace fs = std::filesystem;
using vedra::ContactRecord;
using vedra::TFrameLocalDataSmsGw;

constexpr const char* kOwner = "13900000000";
constexpr const char* kOther = "13700000000";
constexpr int kGroups = 100;

// `count` contacts in 100 groups, with names as they come: common surnames far more often than
// rare ones, one or two given-name characters, a few Latin names; numbers of the usual mobile
// prefixes. Ordered by name like the store's query.
std::vector<ContactRecord> Contacts(const char* owner, unsigned seed, int count) {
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
  for (int k = 0; k < count; ++k) {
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

// The store with the subscriber's `count` contacts and another subscriber's 10,000, built once
// for each count in a folder of its own.
struct Populated {
  fs::path folder;
  std::unique_ptr<TFrameLocalDataSmsGw> store;
  std::string firstSerial;  // of a contact of the subscriber

  explicit Populated(int count) {
    std::random_device rd;
    folder = fs::temp_directory_path() / ("vedra-bench-search-" + std::to_string(rd()));
    fs::create_directories(folder / "datas");
    store = std::make_unique<TFrameLocalDataSmsGw>(folder.string() + "/");
    std::string reply;
    for (int g = 0; g < kGroups; ++g)
      store->InsertGroup("g" + std::to_string(g), kOwner, "g" + std::to_string(g), "", "0", reply);
    for (const auto& [owner, seed, n] :
         {std::tuple{kOwner, 20240613u, count}, std::tuple{kOther, 7u, 10000}}) {
      // Stored in no order of their names, as contacts arrive over the years: reading them back
      // by name visits the table's rows out of order, as it does in a real store.
      auto contacts = Contacts(owner, seed, n);
      std::shuffle(contacts.begin(), contacts.end(), std::mt19937(seed));
      store->InsertContacts(contacts, reply);
      if (reply != "00000000") throw std::runtime_error("the store refused the contacts");
    }
    firstSerial = "20240613-42";
  }
  ~Populated() {
    store.reset();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  static Populated& Get(int count) {
    static std::map<int, std::unique_ptr<Populated>> made;
    auto& p = made[count];
    if (!p) p = std::make_unique<Populated>(count);
    return *p;
  }
};

// Initials, numbers, "?" and Chinese as before; full pinyin, whole and mixed; and 200 characters
// of junk, which must cost no more than a word.
const char* const kTexts[] = {"zs", "138", "z?", "王小", "?"};
const char* const kPinyinTexts[] = {"zhangsan", "zhang w", "wangxm", "ouyang", "lvzi", "xiaoming"};

void Report(benchmark::State& state, std::size_t hits) {
  state.counters["hits"] = static_cast<double>(hits);
}

void SearchStored(benchmark::State& state, int count, std::string text) {
  auto& p = Populated::Get(count);
  std::size_t hits = 0;
  for (auto _ : state) {
    auto found = vedra::SearchStoredContacts(*p.store, kOwner, text);
    hits = found.size();
    benchmark::DoNotOptimize(found);
  }
  Report(state, hits);
}

// A contact's remark changes (as a synchronisation would) before every search: the store reads
// the list again and the search builds its index anew. With `treeFirst`, as in the client: a
// change through the program (an edit, a drop, an import) rebuilds the contacts tree before
// anyone can type, and the tree reads the list the search then finds.
void SearchAfterAChange(benchmark::State& state, int count, const char* textUtf8, bool treeFirst) {
  auto& p = Populated::Get(count);
  const std::string text = vedra::ToGbk(textUtf8);
  std::string reply;
  std::size_t hits = 0;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    p.store->UpdateContact(p.firstSerial, "", "", "", "", std::to_string(++round), "", "", "", "",
                           "", "", "", "", reply);
    if (treeFirst &&
        vedra::BuildContactTree(*p.store, kOwner).TotalContacts() != std::size_t(count))
      state.SkipWithError("the tree lacks contacts");
    state.ResumeTiming();
    auto found = vedra::SearchStoredContacts(*p.store, kOwner, text);
    hits = found.size();
    benchmark::DoNotOptimize(found);
  }
  Report(state, hits);
}

// The parts of that first search: the store reading the list again, and the index built from it
// (with its size, which must stay under 20 MB at 100,000 contacts).
void ReadAfterAChange(benchmark::State& state, int count) {
  auto& p = Populated::Get(count);
  std::string reply;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    p.store->UpdateContact(p.firstSerial, "", "", "", "", std::to_string(++round), "", "", "", "",
                           "", "", "", "", reply);
    state.ResumeTiming();
    benchmark::DoNotOptimize(p.store->OwnerContacts(kOwner));
  }
}

void BuildIndex(benchmark::State& state, int count) {
  auto& p = Populated::Get(count);
  const auto contacts = p.store->OwnerContacts(kOwner);
  std::size_t bytes = 0;
  for (auto _ : state) {
    vedra::ContactSearchIndex index(*contacts);
    bytes = index.MemoryBytes();
    benchmark::DoNotOptimize(index);
  }
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["bytes a contact"] = static_cast<double>(bytes) / static_cast<double>(count);
  if (count == 100000 && bytes >= 20'000'000) state.SkipWithError("the index takes 20 MB or more");
}

std::string Label(int count) { return count == 100000 ? "100,000" : "10,000"; }

const bool registered = [] {
  std::vector<std::pair<std::string, std::string>> texts;  // name, GBK text
  for (const char* text : kTexts) texts.emplace_back(text, vedra::ToGbk(text));
  for (const char* text : kPinyinTexts) texts.emplace_back(text, vedra::ToGbk(text));
  texts.emplace_back("200 x a", std::string(200, 'a'));
  texts.emplace_back("200 x ?", std::string(200, '?'));
  texts.emplace_back("200 of junk", [] {
    std::string junk;
    while (junk.size() < 200) junk += "zh'an g?x1 ";
    return junk.substr(0, 200);
  }());
  for (int count : {10000, 100000}) {
    // The names at 10,000 stay as they were, so that the figures compare with earlier runs.
    const std::string suffix = count == 10000 ? "" : " at " + Label(count);
    for (const auto& [shown, text] : texts) {
      const std::string name = "search \"" + shown + "\"" + suffix;
      benchmark::RegisterBenchmark(name.c_str(), SearchStored, count, text)
          ->Unit(benchmark::kMicrosecond);
      vedra::bench::SetTimeLimit(name, 2e-3);
    }
    // The first search with nothing read before it is printed without a limit: most of it is the
    // store reading the list again (a change by another program, which the client does not see
    // coming). After a change through the program the tree has read the list already.
    const std::string after = "search \"zs\" after a change" + suffix;
    benchmark::RegisterBenchmark(after.c_str(), SearchAfterAChange, count, "zs", false)
        ->Unit(benchmark::kMillisecond);
    const std::string afterTree = "search \"zs\" after a change and the tree's rebuild" + suffix;
    benchmark::RegisterBenchmark(afterTree.c_str(), SearchAfterAChange, count, "zs", true)
        ->Unit(benchmark::kMillisecond);
    if (count == 100000) vedra::bench::SetTimeLimit(afterTree, 50e-3);
    benchmark::RegisterBenchmark(("store read after a change" + suffix).c_str(), ReadAfterAChange,
                                 count)
        ->Unit(benchmark::kMillisecond);
    const std::string built = "search index built" + suffix;
    benchmark::RegisterBenchmark(built.c_str(), BuildIndex, count)->Unit(benchmark::kMillisecond);
    if (count == 100000) vedra::bench::SetTimeLimit(built, 48e-3);
  }
  return true;
}();

}  // namespace
