#pragma once
// The long waits of a GUI test program share one budget, so that however many of them fail the
// program ends and reports them before its CTest timeout (120 s) stops it without a word.
//
// A wait asked to last at most `ms` gets at most a third of what is left of the budget: a QTRY_
// macro that fails goes on waiting twice its timeout more to say what the value became. Once the
// budget is spent, waits end at once and the remaining tests fail quickly instead of adding up.
#include <QElapsedTimer>
#include <algorithm>

namespace waittest {

// From the start of the program; 20 s of the 120 s stay for what runs once the budget is spent.
inline constexpr qint64 kBudgetMs = 100000;

inline const QElapsedTimer kProgramClock = [] {
  QElapsedTimer clock;
  clock.start();
  return clock;
}();

// `ms`, or less when the program's budget is running out.
inline int Bound(int ms) {
  const qint64 left = kBudgetMs - kProgramClock.elapsed();
  return static_cast<int>(std::clamp<qint64>(left / 3, 0, ms));
}

// A patience constant that takes its bound where it is used: `QTRY_VERIFY_WITH_TIMEOUT(x,
// kPatienceMs)`, `spy.wait(kPatienceMs)`, `process.waitForFinished(kPatienceMs)`.
class Patience {
 public:
  constexpr explicit Patience(int ms) : ms_(ms) {}
  operator int() const { return Bound(ms_); }

 private:
  int ms_;
};

}  // namespace waittest
