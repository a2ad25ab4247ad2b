// The font families installed on the machine, for the font settings.
#pragma once

#include "app/common/task.h"

#include <functional>
#include <string>
#include <vector>

namespace quorvex {

// Trimmed, without empty and hidden (".") names, one spelling per
// lower-case form (the first seen), sorted by lower-case form.
std::vector<std::string> sortFontFamilies(const std::vector<std::string>& raw);

// Produces the raw list; by default reads the system's families in a worker.
using SystemFontFamiliesReader = std::function<Task<std::vector<std::string>>()>;
SystemFontFamiliesReader& systemFontFamiliesReader();

// The cleaned list; on any failure a warning and an empty list. Never fails.
Task<std::vector<std::string>> loadSystemFontFamilies();

}  // namespace quorvex
