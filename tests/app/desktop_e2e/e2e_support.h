// What the whole-app tests share: pumping the loop until something holds,
// and the running app's cells.
#pragma once

#include "app/global_state.h"
#include "tests/support/pump_until.h"

#include <chrono>

namespace quorvex::e2e {

template <class F>
bool pumpUntil(F condition, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  return testing_support::pumpUntil(std::move(condition), limit);
}

inline state::Container& cells() { return globalState().container(); }

}  // namespace quorvex::e2e
