// A value that tells its listeners when it changes.
#pragma once

#include "app/ui_toolkit/animation_controller.h"

#include <utility>

namespace quorvex::ui {

template <typename T>
class ValueNotifier : public Listenable {
 public:
  explicit ValueNotifier(T value = T{}) : value_(std::move(value)) {}
  const T& value() const { return value_; }
  void setValue(T value) {
    if (value_ == value) return;
    value_ = std::move(value);
    notifyListeners();
  }

 private:
  T value_;
};

}  // namespace quorvex::ui
