/*
 * Expands QV_RECORD_IMPL once for each record type the header declares.
 */
#include "app/models/mitm_capture.h"

namespace quorvex {

QV_RECORD_IMPL(MitmExchangeSummary)
QV_RECORD_IMPL(MitmExchangeList)
QV_RECORD_IMPL(MitmAction)
QV_RECORD_IMPL(MitmExchange)
QV_RECORD_IMPL(MitmBody)

}  // namespace quorvex
