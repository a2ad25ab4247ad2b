// The library's threads for asynchronous calls. Made on first use and never
// torn down: the library stays loaded for the life of the process.
#pragma once

#include <functional>

namespace quorvex::native_api {

void runOnWorker(std::function<void()> job);

}  // namespace quorvex::native_api
