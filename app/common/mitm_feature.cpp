/*
 * Answers from a static set on the first call; a true build switch skips the environment lookup.
 */
#include "app/common/mitm_feature.h"

#include "app/common/layout_constants.h"

#include <QString>
#include <QtGlobal>

namespace quorvex {

bool mitmFeatureOn() {
  static const bool on = mitmFeature || qEnvironmentVariable("QV_MITM_FEATURE") == QLatin1String("1");
  return on;
}

}  // namespace quorvex
