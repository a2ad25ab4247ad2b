// The upsert of one row, for the store-backed lists whose DAOs lack one
// that takes a transaction handle.
#pragma once

#include "app/database/database.h"

namespace quorvex::state::rows {

// Insert-or-update of one row through `handle` (the database's or a
// transaction's).
Task<void> upsert(db::SqlHandle handle, const db::TableDef& table, db::Companion companion);

}  // namespace quorvex::state::rows
