#include "app/ui_toolkit/forms/keyboard_inset_hold.h"

namespace quorvex::ui {

std::optional<BottomInsets> nextHeld(const InsetHoldInputs& in) {
  if (in.focusInside) return std::nullopt;
  std::optional<BottomInsets> candidate = in.held;
  if (!candidate && !in.active) candidate = in.last;
  if (candidate && in.current.viewInset > candidate->viewInset) return candidate;
  if (!in.active) return in.current;
  return std::nullopt;
}

BottomInsets KeyboardInsetHold::apply(BottomInsets current, bool focusInside, bool active) {
  held_ = nextHeld({.focusInside = focusInside, .active = active, .held = held_, .last = last_, .current = current});
  last_ = held_ ? *held_ : current;
  return last_;
}

}  // namespace quorvex::ui
