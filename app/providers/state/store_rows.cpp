/*
 * Runs db::putRow through the given handle; the table is held by pointer and must outlive the run.
 */
#include "app/providers/state/store_rows.h"

namespace quorvex::state::rows {

Task<void> upsert(db::SqlHandle handle, const db::TableDef& table, db::Companion companion) {
  const db::TableDef* t = &table;
  return handle.run([t, c = std::move(companion)](db::Connection& conn) { db::putRow(conn, *t, c); });
}

}  // namespace quorvex::state::rows
