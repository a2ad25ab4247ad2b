#include "app/database/table_ops.h"

#include <memory>

namespace quorvex::db {

std::string selectSql(const TableDef& table, const std::string& where, const std::string& orderBy) {
  std::string cols;
  for (const auto& c : table.columns) cols += (cols.empty() ? "" : ", ") + quoteId(c.name);
  std::string sql = "SELECT " + cols + " FROM " + quoteId(table.name);
  if (!where.empty()) sql += " WHERE " + where;
  if (!orderBy.empty()) sql += " ORDER BY " + orderBy;
  return sql;
}

std::int64_t putRow(Connection& c, const TableDef& table, const Companion& companion) {
  validateIntegrity(table, companion, true);
  c.execute(upsertSql(table, companion), companionParams(companion));
  return sqlite3_last_insert_rowid(c.raw());
}

void addUpsert(Batch& batch, const TableDef& table, const Companion& companion) {
  validateIntegrity(table, companion, true);
  batch.executeShared(upsertStatement(table, companion), companionParams(companion));
}

void addUpsert(Batch& batch, const TableDef& table, Companion&& companion) {
  validateIntegrity(table, companion, true);
  auto sql = upsertStatement(table, companion);
  batch.executeShared(std::move(sql), std::move(companion).takeParams());
}

void setAll(Batch& batch, const TableDef& table, const std::vector<Companion>& companions, const std::string& scope,
            const SqlParams& scopeParams, bool preDelete) {
  const std::string del = "DELETE FROM " + quoteId(table.name) + (scope.empty() ? "" : " WHERE " + scope);
  if (preDelete) batch.execute(del, scopeParams);
  // Companions of one list share their columns, so they share one statement.
  std::shared_ptr<const std::string> sql;
  std::vector<std::string> lastColumns;
  for (const auto& comp : companions) {
    validateIntegrity(table, comp, true);
    std::vector<std::string> columns;
    for (const auto& [name, v] : comp.values()) columns.push_back(name);
    if (!sql || columns != lastColumns) {
      sql = upsertStatement(table, comp);
      lastColumns = std::move(columns);
    }
    batch.executeShared(sql, companionParams(comp));
  }
  if (!preDelete) batch.execute(del, scopeParams);
  batch.touch(table.name);
}

std::string inList(const std::string& column, const std::vector<SqlValue>& values, SqlParams& params) {
  params.insert(params.end(), values.begin(), values.end());
  return column + " IN (" + placeholders(values.size()) + ")";
}

void deleteInChunks(Batch& batch, const TableDef& table, const std::string& column, const std::vector<SqlValue>& keys) {
  for (std::size_t start = 0; start < keys.size(); start += kDeleteChunk) {
    const std::size_t end = std::min(keys.size(), start + kDeleteChunk);
    SqlParams params;
    const std::vector<SqlValue> chunk(keys.begin() + static_cast<std::ptrdiff_t>(start),
                                      keys.begin() + static_cast<std::ptrdiff_t>(end));
    const std::string where = inList(quoteId(column), chunk, params);
    batch.execute("DELETE FROM " + quoteId(table.name) + " WHERE " + where, std::move(params));
  }
  if (!keys.empty()) batch.touch(table.name);
}

}  // namespace quorvex::db
