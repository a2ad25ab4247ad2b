#include "app/models/core_params.h"

namespace quorvex {

QV_RECORD_IMPL(InitParams)
QV_RECORD_IMPL(CoreOptions)
QV_RECORD_IMPL(SetupBase)
QV_RECORD_IMPL(SetupParams)
QV_RECORD_IMPL(UpdateParams)
QV_RECORD_IMPL(ChangeProxyParams)
QV_RECORD_IMPL(TestDelayParams)
QV_RECORD_IMPL(RouteHit)
QV_RECORD_IMPL(CheckRoutesParams)
QV_RECORD_IMPL(ServiceCheckParams)
QV_RECORD_IMPL(OutboundIpParams)
QV_RECORD_IMPL(VpnOptions)

std::chrono::microseconds coreGuardFor(Int milliseconds, Int budgetFactor) {
  return std::chrono::microseconds(milliseconds * budgetFactor * 1000 + 5000000);
}

}  // namespace quorvex
