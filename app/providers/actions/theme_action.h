// Passes the platform brightness into the state once the current frame is
// done, so a layout never changes state mid-frame (the theme manager records
// the view's size the same way).
#pragma once

#include "app/common/task.h"
#include "app/providers/state/cell.h"

#include <functional>

namespace quorvex {

struct ThemeEnvironment {
  // Runs the callback after the current frame (or on the next turn of the
  // loop when no frames are being produced).
  std::function<void(std::function<void()>)> afterFrame;
  std::function<bool()> platformIsDark;
};

class ThemeAction {
 public:
  ThemeAction(state::Container& container, ThemeEnvironment environment);
  ~ThemeAction();
  ThemeAction(const ThemeAction&) = delete;
  ThemeAction& operator=(const ThemeAction&) = delete;
  TaskScope& taskScope() { return tasks_; }

  void updateBrightness();

 private:
  void later(std::function<void()> f);

  state::Container& container_;
  ThemeEnvironment env_;
  TaskScope tasks_;
};

}  // namespace quorvex
