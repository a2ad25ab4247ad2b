// What the script consent names besides its warning: the script sources a
// module fetches over plain HTTP, which anyone on the way can replace.
#pragma once

#include "app/models/record.h"

#include <string>
#include <string_view>

namespace quorvex {

// The "http://" URLs among the module's resources that a script line
// declares, in reading order.
TextList mitmPlainHttpScriptUrls(std::string_view text, const TextMap& values);

}  // namespace quorvex
