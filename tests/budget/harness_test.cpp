// The measuring itself: memory the work touches shows, a failed or runaway child is unfinished.
#include <cstring>
#include <memory>

#include "budget.h"

namespace {

TEST(BudgetHarness, SeesMemoryTimeAndFailures) {
  const budget::Use touched = budget::Measure([] {
    const std::size_t size = 120u << 20;
    std::unique_ptr<char[]> block(new char[size]);
    std::memset(block.get(), 1, size);
    return block[size - 1] == 1;
  });
  EXPECT_TRUE(touched.finished);
  EXPECT_GT(touched.megabytes, 100);
  EXPECT_FALSE(budget::Measure([] { return false; }).finished);
  const budget::Use runaway = budget::Measure(
      [] {
        volatile unsigned long spins = 0;
        for (;;) spins = spins + 1;
        return true;
      },
      1);
  EXPECT_FALSE(runaway.finished);  // killed after a second of wall time, however busy the machine
}

}  // namespace
