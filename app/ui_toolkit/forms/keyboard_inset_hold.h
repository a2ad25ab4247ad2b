// The rule that keeps a page still while the on-screen keyboard comes and
// goes for something else: while focus is outside the page and the page is
// not the active one, its bottom inset may shrink but never grow; once it
// is active again the hold lasts until the live inset is back down to the
// held one. Desktop insets are always 0, so pages use the rule only where
// the platform reports a keyboard.
#pragma once

#include <optional>

namespace quorvex::ui {

struct BottomInsets {
  double padding = 0;
  double viewInset = 0;
  bool operator==(const BottomInsets&) const = default;
};

struct InsetHoldInputs {
  // Focus is on a node below the page.
  bool focusInside = false;
  // The page's route is the current one (or it has none) and the page is active.
  bool active = true;
  // The pair held now, if any.
  std::optional<BottomInsets> held = std::nullopt;
  // What the page was last given.
  BottomInsets last = {};
  // The live values.
  BottomInsets current = {};
};

// The pair to hold next; none passes the live values through.
std::optional<BottomInsets> nextHeld(const InsetHoldInputs& in);

// Keeps the state between builds of one page.
class KeyboardInsetHold {
 public:
  // The values to give the page now.
  BottomInsets apply(BottomInsets current, bool focusInside, bool active);
  const std::optional<BottomInsets>& held() const { return held_; }

 private:
  std::optional<BottomInsets> held_;
  BottomInsets last_;
};

}  // namespace quorvex::ui
