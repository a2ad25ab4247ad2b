// Table operations shared by every DAO: reads that skip (or refuse) rows
// that cannot be mapped, upserts, deletes, batch replacement and deletes
// in chunks of keys.
#pragma once

#include "app/common/common_print.h"
#include "app/database/rows.h"
#include "app/models/enums.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace quorvex::db {

// Bound values per DELETE.
inline constexpr std::size_t kDeleteChunk = 900;

std::string selectSql(const TableDef& table, const std::string& where, const std::string& orderBy);

// On the worker. Unreadable rows are skipped with a warning naming the table.
template <class Row>
std::vector<Row> readRows(Connection& c, const TableDef& table, const std::string& where = {},
                          const SqlParams& params = {}, const std::string& orderBy = {}) {
  std::vector<Row> out;
  for (const auto& r : c.query(selectSql(table, where, orderBy), params)) {
    try {
      out.push_back(Row::fromRow(r));
    } catch (const std::exception& e) {
      commonPrint().log("Skipped unreadable " + table.name + " row: " + compactError(e), LogLevel::warning);
    }
  }
  return out;
}

// On the worker. The first unreadable row fails the whole read.
template <class Row>
std::vector<Row> readRowsStrict(Connection& c, const TableDef& table, const std::string& where = {},
                                const SqlParams& params = {}, const std::string& orderBy = {}) {
  std::vector<Row> out;
  for (const auto& r : c.query(selectSql(table, where, orderBy), params)) out.push_back(Row::fromRow(r));
  return out;
}

// On the worker: each row through `map`. A row that fails to read or to map
// is skipped with a warning naming the table, or with `strict` fails the read.
template <class Row, class Model>
std::vector<Model> readMapped(Connection& c, const TableDef& table, Model (*map)(const Row&), bool strict,
                              const std::string& where = {}, const SqlParams& params = {},
                              const std::string& orderBy = {}) {
  std::vector<Model> out;
  for (const auto& r : c.query(selectSql(table, where, orderBy), params)) {
    if (strict) {
      out.push_back(map(Row::fromRow(r)));
      continue;
    }
    try {
      out.push_back(map(Row::fromRow(r)));
    } catch (const std::exception& e) {
      commonPrint().log("Skipped unreadable " + table.name + " row: " + compactError(e), LogLevel::warning);
    }
  }
  return out;
}

// One upsert on the worker; checks the companion first.
std::int64_t putRow(Connection& c, const TableDef& table, const Companion& companion);

// Adds one upsert to the batch.
void addUpsert(Batch& batch, const TableDef& table, const Companion& companion);
void addUpsert(Batch& batch, const TableDef& table, Companion&& companion);  // moves the values

// Replaces rows inside the batch: with `preDelete` the scope is deleted
// first, else after the upserts (so listed rows are updated in place).
void setAll(Batch& batch, const TableDef& table, const std::vector<Companion>& companions, const std::string& scope,
            const SqlParams& scopeParams, bool preDelete);

// One DELETE per chunk of at most 900 keys; nothing for no keys.
void deleteInChunks(Batch& batch, const TableDef& table, const std::string& column, const std::vector<SqlValue>& keys);

// "col IN (?, ?, ...)" with the values appended to `params`.
std::string inList(const std::string& column, const std::vector<SqlValue>& values, SqlParams& params);

// Row ids as statement values.
inline std::vector<SqlValue> keyValues(const std::set<std::int64_t>& ids) {
  return std::vector<SqlValue>(ids.begin(), ids.end());
}

// ORDER BY "order" ASC NULLS LAST[, id ASC].
inline const std::string kByOrder = "\"order\" ASC NULLS LAST";
inline const std::string kByOrderThenId = "\"order\" ASC NULLS LAST, \"id\" ASC";

}  // namespace quorvex::db
