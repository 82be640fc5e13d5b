// Pinyin initials over a long text, in characters per second. The shared main repeats each
// benchmark and prints medians.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "contacts/imcode.h"
#include "platform/codec.h"

namespace {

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

}  // namespace
