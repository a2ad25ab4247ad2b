// Schema upgrades from older user_versions; run by the opening only.
#pragma once

#include "app/database/sql.h"

#include <functional>
#include <map>
#include <set>
#include <string>

namespace quorvex::db {

struct TableDef;

// Runs every step numbered above `from`, in order, on an open transaction.
void upgradeSchema(Connection& c, std::int64_t from, const std::function<void(int step, Connection&)>& afterStep);

// Rebuilds `table` to its current definition, keeping rows, indexes and
// triggers; `newColumns` take `expressions` or their defaults.
void rebuildTable(Connection& c, const TableDef& table, const std::set<std::string>& newColumns,
                  const std::map<std::string, std::string>& expressions);

}  // namespace quorvex::db
