/*
 * Expands the record implementation macro once for each link record.
 */
#include "app/database/records.h"

namespace quorvex {

QV_RECORD_IMPL(DisabledRule)
QV_RECORD_IMPL(ProxyDialer)

}  // namespace quorvex
