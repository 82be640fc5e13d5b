#pragma once
// Ratios against a baseline, and limits on a time. A benchmark registered as "NAME/baseline" is the
// baseline of the benchmark "NAME"; the shared main prints median(NAME) / median(NAME/baseline) for
// each pair and fails when a ratio is over the limit given here.
#include <string>

namespace vedra::bench {

// Returns true, so that it can initialise a static at namespace scope.
bool SetRatioLimit(const std::string& name, double limit);
// The median of the benchmark `name` may be at most `seconds`; the main prints it beside the
// limit and fails when it is over.
bool SetTimeLimit(const std::string& name, double seconds);

}  // namespace vedra::bench
