// The files an apply touches: "config.yaml" in the data folder and the
// profile's provider folders.
#pragma once

#include "app/common/task.h"
#include "app/models/json.h"

#include <string>

namespace quorvex {

// Replaces "config.yaml" atomically; the file is readable by its owner only.
Task<void> writeConfigFile(std::string text);

// Creates the profile's provider folders; a file-system failure is logged
// ("provider directories unavailable: ...") and the apply goes on.
Task<void> ensureProviderFolders(Int profileId);

}  // namespace quorvex
