// Records of app/models beyond those in area_model.cpp's table: rules,
// read-back, profiles, resources and the core's results.
#pragma once

#include "tools/qv_devtool/devtool.h"

namespace quorvex::devtool {

// Handles "model decode|encode <Record>" for these records; false when the
// record is not one of them.
bool runMoreModelRecords(const Invocation& inv);

}  // namespace quorvex::devtool
