/*
 * Expands the macro that supplies the record code for UpdatingMessage.
 */
#include "app/models/setup_state.h"

namespace quorvex {

QV_RECORD_IMPL(UpdatingMessage)

}  // namespace quorvex
