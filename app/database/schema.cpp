#include "app/database/schema.h"

#include <map>
#include <mutex>
#include <stdexcept>

namespace quorvex::db {

std::string upsertSqlOf(const TableDef& table, const Companion& companion);

namespace {

ColumnDef col(std::string name, ColumnKind kind, bool nullable, bool required = false, std::string def = {},
              std::string constraint = {}) {
  return ColumnDef{std::move(name), kind, nullable, required, std::move(def), std::move(constraint)};
}

constexpr auto I = ColumnKind::integer;
constexpr auto T = ColumnKind::text;
constexpr auto B = ColumnKind::boolean;
constexpr auto D = ColumnKind::dateTime;
constexpr auto C = ColumnKind::converted;

const char* kProfileRef = "REFERENCES profiles (id) ON DELETE CASCADE";

}  // namespace

std::string ColumnDef::sql() const {
  std::string type = (kind == ColumnKind::integer || kind == ColumnKind::boolean || kind == ColumnKind::dateTime)
                         ? "INTEGER"
                         : "TEXT";
  std::string out = quoteId(name) + " " + type + (nullable ? " NULL" : " NOT NULL");
  if (!defaultSql.empty()) out += " DEFAULT " + defaultSql;
  if (kind == ColumnKind::boolean) out += " CHECK (" + quoteId(name) + " IN (0, 1))";
  if (!constraint.empty()) out += " " + constraint;
  return out;
}

const ColumnDef* TableDef::column(std::string_view n) const {
  for (const auto& c : columns)
    if (c.name == n) return &c;
  return nullptr;
}

std::string TableDef::createSqlAs(const std::string& as) const {
  std::string out = "CREATE TABLE IF NOT EXISTS " + quoteId(as) + " (";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i) out += ", ";
    out += columns[i].sql();
  }
  out += ", PRIMARY KEY (";
  for (std::size_t i = 0; i < primaryKey.size(); ++i) {
    if (i) out += ", ";
    out += quoteId(primaryKey[i]);
  }
  out += "));";
  return out;
}

std::string TableDef::createSql() const { return createSqlAs(name); }

std::string TableDef::addColumnSql(const ColumnDef& c) const {
  return "ALTER TABLE " + quoteId(name) + " ADD COLUMN " + c.sql() + ";";
}

std::vector<std::string> TableDef::columnNames() const {
  std::vector<std::string> out;
  for (const auto& c : columns) out.push_back(c.name);
  return out;
}

namespace tables {

const TableDef& profiles() {
  static const TableDef t{"profiles",
                          {col("id", I, false), col("type", C, false, true), col("label", T, false, true),
                           col("current_group_name", T, true), col("url", T, false, true),
                           col("age_secret_key", T, true), col("last_update_date", D, true),
                           col("extend_type", C, false, true), col("script_id", I, true),
                           col("match_target", T, true), col("auto_update_duration_millis", I, false, true),
                           col("subscription_info", C, true), col("auto_update", B, false, true),
                           col("selected_map", C, false, true), col("unfold_set", C, false, true),
                           col("order", I, true), col("overrides", C, true)},
                          {"id"}};
  return t;
}

const TableDef& scripts() {
  static const TableDef t{"scripts",
                          {col("id", I, false), col("label", T, false, true), col("last_update_time", D, false, true),
                           col("url", T, true), col("order", I, true)},
                          {"id"}};
  return t;
}

const TableDef& rules() {
  static const TableDef t{"rules",
                          {col("id", I, false), col("profile_id", I, true, false, {}, kProfileRef),
                           col("rule_action", C, false, true), col("content", T, true), col("rule_target", T, true),
                           col("rule_provider", T, true), col("sub_rule", T, true), col("no_resolve", B, false, false, "0"),
                           col("src", B, false, false, "0"), col("order", T, true)},
                          {"id"}};
  return t;
}

const TableDef& disabledRules() {
  static const TableDef t{"disabled_rules",
                          {col("profile_id", I, false, true, {}, kProfileRef),
                           col("rule_id", I, false, true, {}, "REFERENCES rules (id) ON DELETE CASCADE")},
                          {"profile_id", "rule_id"}};
  return t;
}

const TableDef& proxyGroups() {
  static const TableDef t{"proxy_groups",
                          {col("id", I, false), col("profile_id", I, false, true, {}, kProfileRef),
                           col("name", T, false, true), col("type", T, false, true), col("proxies", C, true),
                           col("use", C, true), col("definition", T, false, false, "'{}'"), col("order", T, true)},
                          {"id"}};
  return t;
}

const TableDef& iconRecords() {
  static const TableDef t{"icon_records", {col("url", T, false, true), col("last_accessed", I, false, true)}, {"url"}};
  return t;
}

const TableDef& iconSets() {
  static const TableDef t{"icon_sets",
                          {col("id", I, false), col("name", T, false, true), col("url", T, false, true),
                           col("icons", C, false, true), col("last_update_time", D, true), col("order", I, true)},
                          {"id"}};
  return t;
}

const TableDef& dirarProviders() {
  static const TableDef t{"dirar_providers",
                          {col("id", I, false), col("kind", C, false, true), col("label", T, false, true),
                           col("url", T, false, true), col("behavior", C, true), col("format", C, true),
                           col("order", I, true)},
                          {"id"}};
  return t;
}

const TableDef& customProxies() {
  static const TableDef t{"custom_proxies",
                          {col("id", I, false), col("definition", C, false, true), col("order", T, true),
                           col("empty_options", C, true)},
                          {"id"}};
  return t;
}

const TableDef& proxyDialers() {
  static const TableDef t{"proxy_dialers",
                          {col("profile_id", I, false, true, {}, kProfileRef),
                           col("proxy_id", I, false, true, {}, "REFERENCES custom_proxies (id) ON DELETE CASCADE"),
                           col("target", T, false, true)},
                          {"profile_id", "proxy_id"}};
  return t;
}

const TableDef& ipQualities() {
  static const TableDef t{"ip_qualities",
                          {col("ip", T, false, true), col("quality", C, false, true), col("checked_at", D, false, true)},
                          {"ip"}};
  return t;
}

const TableDef& mitmModules() {
  static const TableDef t{"mitm_modules",
                          {col("id", I, false), col("name", T, false, true), col("description", T, false, false, "''"),
                           col("url", T, true), col("enabled", B, false, false, "1"), col("order", I, true),
                           col("arguments", C, false, false, "'{}'"), col("resources", C, false, false, "'{}'"),
                           col("system", T, true), col("scripts", I, false, false, "0"),
                           col("last_update_time", D, false, true)},
                          {"id"}};
  return t;
}

const TableDef* byName(std::string_view name) {
  for (const TableDef* t : {&profiles(), &scripts(), &rules(), &disabledRules(), &proxyGroups(), &iconRecords(),
                            &iconSets(), &dirarProviders(), &customProxies(), &proxyDialers(), &ipQualities(),
                            &mitmModules()}) {
    if (t->name == name) return t;
  }
  return nullptr;
}

}  // namespace tables

std::vector<std::string> allSchemaEntities() {
  using namespace tables;
  return {profiles().createSql(),      scripts().createSql(),        rules().createSql(),
          disabledRules().createSql(), proxyGroups().createSql(),    iconRecords().createSql(),
          iconSets().createSql(),      dirarProviders().createSql(), customProxies().createSql(),
          proxyDialers().createSql(),  ipQualities().createSql(),    mitmModules().createSql(),
          indexes::kRuleTarget,        indexes::kRulesProfileOrder,  indexes::kProxyGroupsProfileOrder,
          indexes::kLastAccessedUrl};
}

Companion& Companion::set(std::string column, SqlValue value) {
  if (values_.empty()) values_.reserve(16);  // a row's columns, without regrowing
  for (auto& [c, v] : values_) {
    if (c == column) {
      v = std::move(value);
      return *this;
    }
  }
  values_.emplace_back(std::move(column), std::move(value));
  return *this;
}

SqlParams Companion::takeParams() && {
  SqlParams out;
  out.reserve(values_.size());
  for (auto& [name, value] : values_) out.push_back(std::move(value));
  return out;
}

const SqlValue* Companion::find(std::string_view column) const {
  for (const auto& [c, v] : values_)
    if (c == column) return &v;
  return nullptr;
}

namespace {
// A companion made from a whole row lists every column in definition order.
bool isWholeRow(const TableDef& table, const Companion& companion) {
  const auto& v = companion.values();
  if (v.size() != table.columns.size()) return false;
  for (std::size_t i = 0; i < v.size(); ++i)
    if (v[i].first != table.columns[i].name) return false;
  return true;
}
}  // namespace

void validateIntegrity(const TableDef& table, const Companion& companion, bool isInsert) {
  const bool whole = isWholeRow(table, companion);
  std::size_t index = 0;
  for (const auto& [name, value] : companion.values()) {
    const ColumnDef* c = whole ? &table.columns[index] : table.column(name);
    ++index;
    if (!c) throw std::invalid_argument(table.name + " has no column " + name);
    if (isNull(value)) {
      if (!c->nullable) throw std::invalid_argument(table.name + "." + name + " cannot be NULL");
      continue;
    }
    if (c->kind == ColumnKind::converted) continue;
    const bool integer = c->kind != ColumnKind::text;
    if (integer && !std::holds_alternative<std::int64_t>(value)) {
      throw std::invalid_argument(table.name + "." + name + " wants an integer");
    }
    if (!integer && !std::holds_alternative<std::string>(value)) {
      throw std::invalid_argument(table.name + "." + name + " wants a text");
    }
    if (c->kind == ColumnKind::boolean) {
      const auto v = std::get<std::int64_t>(value);
      if (v != 0 && v != 1) throw std::invalid_argument(table.name + "." + name + " must be 0 or 1");
    }
  }
  if (isInsert && !whole) {
    for (const auto& c : table.columns) {
      if (c.required && !companion.has(c.name)) throw std::invalid_argument(table.name + "." + c.name + " is required");
    }
  }
}

std::shared_ptr<const std::string> upsertStatement(const TableDef& table, const Companion& companion) {
  if (isWholeRow(table, companion)) {
    // Built once per table: whole-row upserts are the common case.
    static std::mutex mutex;
    static std::map<const TableDef*, std::shared_ptr<const std::string>> whole;
    std::lock_guard lock(mutex);
    auto& sql = whole[&table];
    if (!sql) sql = std::make_shared<const std::string>(upsertSqlOf(table, companion));
    return sql;
  }
  return std::make_shared<const std::string>(upsertSqlOf(table, companion));
}

std::string upsertSql(const TableDef& table, const Companion& companion) { return *upsertStatement(table, companion); }

std::string upsertSqlOf(const TableDef& table, const Companion& companion) {
  std::string cols;
  std::string updates;
  for (const auto& [name, value] : companion.values()) {
    if (!cols.empty()) cols += ", ";
    cols += quoteId(name);
    bool isKey = false;
    for (const auto& k : table.primaryKey) isKey = isKey || k == name;
    if (!isKey) {
      if (!updates.empty()) updates += ", ";
      updates += quoteId(name) + " = excluded." + quoteId(name);
    }
  }
  std::string conflict;
  for (const auto& k : table.primaryKey) conflict += (conflict.empty() ? "" : ", ") + quoteId(k);
  std::string sql = "INSERT INTO " + quoteId(table.name) + " (" + cols + ") VALUES (" +
                    placeholders(companion.values().size()) + ") ON CONFLICT(" + conflict + ") DO ";
  sql += updates.empty() ? "NOTHING" : "UPDATE SET " + updates;
  return sql;
}

SqlParams companionParams(const Companion& companion) {
  SqlParams out;
  out.reserve(companion.values().size());
  for (const auto& [name, value] : companion.values()) out.push_back(value);
  return out;
}

}  // namespace quorvex::db
