#pragma once
// The simulator's tables: what the operator's server keeps for its subscribers.
#include "sim_db.h"

namespace vedra::gwsim {

// Creates the tables that are missing; an existing database keeps its data.
void CreateSchema(Db& db);

}  // namespace vedra::gwsim
