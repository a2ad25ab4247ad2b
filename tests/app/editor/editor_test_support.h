// Shared by the editor model tests: the native library loaded once, and
// readable QStrings in failure messages.
#pragma once

#include "app/common/task_wait.h"
#include "app/native/native_lib.h"

#include "tests/support/qstring_print.h"

#include <QString>

#include <exception>
#include <optional>
#include <ostream>

namespace quorvex::editor_test {

// Loads the library on the real loop before any test installs a virtual clock.
inline void initNativeLib() {
  if (!isNativeLibInitialized()) waitFor(NativeLib::instance().init());
}

template <class T>
Task<void> moveInto(Task<T> task, std::optional<T>& out) {
  out.emplace(co_await task);
}

// waitFor for move-only results (documents, ropes).
template <class T>
T valueOf(const Task<T>& task) {
  std::optional<T> out;
  waitFor(moveInto(task, out), std::chrono::seconds(60));
  return std::move(*out);
}

template <class T>
std::exception_ptr failureOf(const Task<T>& t) {
  try {
    if constexpr (std::is_copy_constructible_v<T>) {
      waitFor(t, std::chrono::seconds(60));
    } else {
      valueOf(t);
    }
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

}  // namespace quorvex::editor_test
