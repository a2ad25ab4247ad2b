// Shared by the editor model benchmarks: a loop, the native library, and
// waiting for move-only results.
#pragma once

#include "app/common/task_wait.h"
#include "app/native/native_lib.h"

#include <QCoreApplication>

#include <optional>

namespace quorvex::editor_bench {

inline void ready() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  if (!isNativeLibInitialized()) waitFor(NativeLib::instance().init());
}

template <class T>
Task<void> moveInto(Task<T> task, std::optional<T>& out) {
  out.emplace(co_await task);
}

template <class T>
T valueOf(const Task<T>& task) {
  std::optional<T> out;
  waitFor(moveInto(task, out), std::chrono::minutes(5));
  return std::move(*out);
}

}  // namespace quorvex::editor_bench
