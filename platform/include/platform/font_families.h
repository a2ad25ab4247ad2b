// The font families installed on the machine, as the system names them.
#pragma once

#include "platform/system_error.h"

#include <string>
#include <vector>

namespace quorvex::platform {

// One name per family (the English one where the font has it, else its
// first), unsorted and possibly repeated. Windows: DirectWrite's system
// collection; POSIX: fontconfig.
Result<std::vector<std::string>> systemFontFamilyNames();

}  // namespace quorvex::platform
