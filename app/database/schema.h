// The tables and indexes of "database.sqlite", declared once: the same
// definitions write the CREATE statements, the added columns of upgrades,
// the rebuilds and the checks of companions before they are written.
#pragma once

#include "app/database/sql.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvex::db {

inline constexpr std::int64_t kSchemaVersion = 23;

enum class ColumnKind { integer, text, boolean, dateTime, converted };

struct ColumnDef {
  std::string name;
  ColumnKind kind = ColumnKind::text;
  bool nullable = false;
  bool required = false;   // an insert must give it
  std::string defaultSql;  // constant default, as SQL text; empty for none
  std::string constraint;  // REFERENCES ... or an extra CHECK

  // "\"name\" TYPE NULL|NOT NULL [DEFAULT x] [constraint]".
  std::string sql() const;
};

struct TableDef {
  std::string name;
  std::vector<ColumnDef> columns;
  std::vector<std::string> primaryKey;

  const ColumnDef* column(std::string_view name) const;
  std::string createSql() const;
  // The same table under another name (the temporary table of a rebuild).
  std::string createSqlAs(const std::string& name) const;
  std::string addColumnSql(const ColumnDef& column) const;
  std::vector<std::string> columnNames() const;
};

namespace tables {
const TableDef& profiles();
const TableDef& scripts();
const TableDef& rules();
const TableDef& disabledRules();
const TableDef& proxyGroups();
const TableDef& iconRecords();
const TableDef& iconSets();
const TableDef& dirarProviders();
const TableDef& customProxies();
const TableDef& proxyDialers();
const TableDef& ipQualities();
const TableDef& mitmModules();
const TableDef* byName(std::string_view name);
}  // namespace tables

namespace indexes {
inline constexpr const char* kRuleTarget = "CREATE INDEX idx_rule_target ON rules (rule_target)";
inline constexpr const char* kRulesProfileOrder = "CREATE INDEX idx_rules_profile_order ON rules (profile_id, \"order\")";
inline constexpr const char* kProxyGroupsProfileOrder =
    "CREATE INDEX idx_proxy_groups_profile_order ON proxy_groups (profile_id, \"order\")";
inline constexpr const char* kLastAccessedUrl = "CREATE INDEX last_accessed_url ON icon_records (last_accessed, url)";
}  // namespace indexes

// The sixteen statements of a new database, in creation order.
std::vector<std::string> allSchemaEntities();

// Present column values of a partial row: an insert writes these, an
// update only these; a present value may be NULL.
class Companion {
 public:
  Companion& set(std::string column, SqlValue value);
  const std::vector<std::pair<std::string, SqlValue>>& values() const { return values_; }
  const SqlValue* find(std::string_view column) const;
  bool has(std::string_view column) const { return find(column) != nullptr; }
  // The values in column order, moved out.
  SqlParams takeParams() &&;

 private:
  std::vector<std::pair<std::string, SqlValue>> values_;
};

// Checks a companion's plain columns against the definition; on insert,
// names the required columns it lacks. Throws std::invalid_argument.
void validateIntegrity(const TableDef& table, const Companion& companion, bool isInsert);

// INSERT of the present columns; on a key conflict an UPDATE of the same
// columns of the stored row. Never a REPLACE: that deletes the parent row
// and the cascade would take its children with it.
std::string upsertSql(const TableDef& table, const Companion& companion);
std::shared_ptr<const std::string> upsertStatement(const TableDef& table, const Companion& companion);
SqlParams companionParams(const Companion& companion);

}  // namespace quorvex::db
