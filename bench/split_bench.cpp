// Cutting replies by character against cutting them by byte. Every reply and every store
// operation is split, and finding "|" by character has to step over the double-byte names; the
// baseline is the plain byte search over the same text into the same pieces, which is what the
// split cost before it knew about characters (and the least any split can cost).
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench_ratio.h"
#include "localdata/split.h"
#include "platform/codec.h"

namespace {

[[maybe_unused]] const bool kLimits[] = {
    vedra::bench::SetRatioLimit("SplitFields, 10,000 contacts", 1.3),
    vedra::bench::SetRatioLimit("SplitFields and columns, 10,000 contacts", 1.3),
};

// A QueryContact reply as the store gives it for 10,000 contacts: Chinese names and remarks,
// some with characters whose second byte is 0x7C; about 1 MB.
const std::string& ContactsReply() {
  static const std::string reply = [] {
    const std::vector<std::string> names = {"张伟", "王芳",   "李娜", "和珅", "東方億",
                                            "陈静", "欧阳明", "Tom",  "刘强", "閨蜜"};
    std::mt19937 random(7);
    std::string r = "00000000|10000|";
    for (int i = 0; i < 10000; ++i) {
      const std::string name = vedra::ToGbk(names[random() % names.size()]);
      r += std::to_string(i) + "#g" + std::to_string(i % 100) + "#13800000001#139" +
           std::to_string(10000000 + i) + "#" + name + "#" + name + vedra::ToGbk("的同事") +
           "#20240105093000#1#a@b.cn#" + vedra::ToGbk("北京市海淀区") + "#010-1234567#" +
           vedra::ToGbk("某某公司") + "#010-7654321#010-7654322|";
    }
    return r;
  }();
  return reply;
}

// The byte search: what splitting cost before, and the floor of any split into these pieces.
std::vector<std::string> ByteSplit(std::string_view text, char separator, bool keepLast) {
  std::vector<std::string> items;
  std::size_t start = 0;
  for (std::size_t at = text.find(separator); at != std::string_view::npos;
       at = text.find(separator, start)) {
    items.emplace_back(text.substr(start, at - start));
    start = at + 1;
  }
  if (keepLast || start < text.size()) items.emplace_back(text.substr(start));
  return items;
}

void Fields(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vedra::SplitFields(ContactsReply()));
}

void FieldsByByte(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ByteSplit(ContactsReply(), '|', false));
}

void FieldsAndColumns(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& field : vedra::SplitFields(ContactsReply()))
      benchmark::DoNotOptimize(vedra::SplitKeepingLast(field, "#"));
  }
}

void FieldsAndColumnsByByte(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& field : ByteSplit(ContactsReply(), '|', false))
      benchmark::DoNotOptimize(ByteSplit(field, '#', true));
  }
}

[[maybe_unused]] const benchmark::internal::Benchmark* const kBenchmarks[] = {
    benchmark::RegisterBenchmark("SplitFields, 10,000 contacts", Fields)
        ->Unit(benchmark::kMicrosecond),
    benchmark::RegisterBenchmark("SplitFields, 10,000 contacts/baseline", FieldsByByte)
        ->Unit(benchmark::kMicrosecond),
    benchmark::RegisterBenchmark("SplitFields and columns, 10,000 contacts", FieldsAndColumns)
        ->Unit(benchmark::kMicrosecond),
    benchmark::RegisterBenchmark("SplitFields and columns, 10,000 contacts/baseline",
                                 FieldsAndColumnsByByte)
        ->Unit(benchmark::kMicrosecond),
};

}  // namespace
