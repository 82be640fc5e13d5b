#pragma once
// Ratios against a baseline. A benchmark registered as "NAME/baseline" is the baseline of the
// benchmark "NAME"; the shared main prints median(NAME) / median(NAME/baseline) for each pair
// and fails when a ratio is over the limit given here.
#include <string>

namespace vedra::bench {

// Returns true, so that it can initialise a static at namespace scope.
bool SetRatioLimit(const std::string& name, double limit);

}  // namespace vedra::bench
