#pragma once
// Seed data: "demo" (a subscriber with groups, contacts, messages and stock phrases) and
// "bulk:G:C" (G groups of C contacts, for benchmarks). Several are joined with ",".
#include <string>

#include "sim_db.h"

namespace vedra::gwsim {

inline constexpr const char* kDemoNumber = "13800138000";
inline constexpr const char* kDemoPassword = "123456";

// Applies each seed that is not there yet, so a kept database is not seeded twice. now is
// YYYYMMDDHHMMSS. Throws std::invalid_argument for a seed it does not know.
void ApplySeed(Db& db, const std::string& seeds, const std::string& now);

}  // namespace vedra::gwsim
