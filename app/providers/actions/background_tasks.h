// Small one-shot jobs that would stall the loop: each runs on a worker with
// its own copy of the input and hands back a copy of its result; a failure
// in the worker reaches the caller.
#pragma once

#include "app/common/task.h"
#include "app/models/core_results.h"
#include "app/models/dirar_config.h"

#include <optional>
#include <string>
#include <vector>

namespace quorvex {

// The proxy groups, proxies and rules read back from a configuration map.
Task<DirarConfig> dirarConfigTask(Json config);
// None when no file is there; bytes that are not UTF-8 fail.
Task<std::optional<std::string>> readTextFileTask(std::string path);
Task<std::string> encodeYamlTask(Json value);
// Each entry's debug text, one line feed between entries.
Task<std::string> encodeLogsTask(std::vector<Log> logs);

}  // namespace quorvex
