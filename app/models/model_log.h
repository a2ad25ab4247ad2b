// Where the models send their warnings. The app points this at its logger at
// start-up; until then lines go to standard error with the "[APP] " prefix.
#pragma once

#include <functional>
#include <string>

namespace quorvex {

using ModelWarningSink = std::function<void(const std::string& message)>;

void setModelWarningSink(ModelWarningSink sink);
void modelWarning(const std::string& message);

}  // namespace quorvex
