// Schema upgrades from older user_versions; run by the opening only.
#pragma once

#include "app/database/sql.h"

#include <functional>
#include <map>
#include <optional>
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

// A rule line of the oldest layout ("DOMAIN-SUFFIX,example.com,Proxy").
struct ParsedRuleLine {
  std::string action;  // the member name, e.g. "DOMAIN_SUFFIX"
  std::optional<std::string> content;
  std::optional<std::string> target;
  std::optional<std::string> provider;
  std::optional<std::string> subRule;
  bool noResolve = false;
  bool src = false;
};
ParsedRuleLine parseRuleLine(const std::string& line);

}  // namespace quorvex::db
