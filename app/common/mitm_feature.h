// Whether the MITM screens are on: the build switch mitmFeature
// (layout_constants.h), or the developer switch QV_MITM_FEATURE=1 in the
// environment, read once at the first call, for tests and screenshots.
#pragma once

namespace quorvex {

bool mitmFeatureOn();

}  // namespace quorvex
