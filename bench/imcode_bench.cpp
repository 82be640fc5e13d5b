// Pinyin initials and the contact search: the search runs on every keystroke in the search box,
// so a search over 10,000 contacts, hits copied out, should stay within 2 ms (median). The shared
// main repeats each benchmark and prints medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "contacts/contact_search.h"
#include "contacts/imcode.h"
#include "platform/codec.h"

namespace {

using vedra::ContactRecord;

// Every GB2312 character (both levels) with a few ASCII words between rows.
std::string Gb2312Text() {
  std::string text;
  for (unsigned lead = 0xB0; lead <= 0xF7; ++lead) {
    for (unsigned trail = 0xA1; trail <= 0xFE; ++trail) {
      text += static_cast<char>(lead);
      text += static_cast<char>(trail);
    }
    text += "Vedra 2024 ";
  }
  return text;
}

void BM_GetIMCode(benchmark::State& state) {
  std::string text;
  for (int k = 0; k < 4; ++k) text += Gb2312Text();
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); i += static_cast<unsigned char>(text[i]) >= 0x81 ? 2 : 1)
    ++characters;
  const int flags = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::string code = vedra::GetIMCode(text, flags, 1 << 30);
    benchmark::DoNotOptimize(code.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * characters));
  state.counters["characters"] = static_cast<double>(characters);
}
BENCHMARK(BM_GetIMCode)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// 10,000 contacts with names as they come: common surnames far more often than rare ones, one or
// two given-name characters, a few Latin names; numbers of the usual mobile prefixes. Ordered by
// name like the store's query.
std::vector<ContactRecord> Contacts() {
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
  std::mt19937 random(20240613);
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
    std::string group = "g";
    group += std::to_string(k % 12);
    contacts.push_back({std::to_string(100000 + k), group, "13900000000", isdn, vedra::ToGbk(name),
                        "", "2024-06-13 10:00:00", "0", "user@example.com", "", "", "", "", ""});
  }
  std::sort(contacts.begin(), contacts.end(), [](const auto& a, const auto& b) {
    return a[vedra::kMemberNameColumn] < b[vedra::kMemberNameColumn];
  });
  return contacts;
}

const char* kSearchTexts[] = {"zs", "138", "z?", "王小"};

void BM_SearchContacts(benchmark::State& state) {
  static const std::vector<ContactRecord> contacts = Contacts();
  const std::string text = vedra::ToGbk(kSearchTexts[state.range(0)]);
  state.SetLabel(kSearchTexts[state.range(0)]);
  std::size_t hits = 0;
  for (auto _ : state) {
    auto found = vedra::SearchContacts(contacts, text);
    hits = found.size();
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["hits"] = static_cast<double>(hits);
  state.counters["contacts"] = static_cast<double>(contacts.size());
}
BENCHMARK(BM_SearchContacts)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
