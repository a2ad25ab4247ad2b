// Waiting in a test for something the event loop (or another thread) brings.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>

namespace quorvex::testing_support {

// Runs the loop until `condition` holds or `limit` of real time passes.
// processEvents with a time limit never waits (it spins a core): this waits
// for events, with a timer that wakes the wait for what other threads set.
template <class F>
bool pumpUntil(F condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  QTimer wake;
  wake.start(10);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return condition();
}

}  // namespace quorvex::testing_support
