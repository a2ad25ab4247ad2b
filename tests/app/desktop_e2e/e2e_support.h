// What the whole-app tests share: pumping the loop until something holds,
// and the running app's cells.
#pragma once

#include "app/global_state.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>

namespace quorvex::e2e {

template <class F>
bool pumpUntil(F condition, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // processEvents with a time limit never waits (it spins a core): wait for
  // events instead, with a timer that wakes the wait for what other threads set.
  QTimer wake;
  wake.start(10);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return condition();
}

inline state::Container& cells() { return globalState().container(); }

}  // namespace quorvex::e2e
