// Accessibility of pressable widgets: a button with a press action while it
// can be activated. Widgets opt in by deriving from AccessiblePress.
#pragma once

namespace quorvex::ui {

class AccessiblePress {
 public:
  virtual ~AccessiblePress() = default;
  // Whether the press action is offered.
  virtual bool accessiblePressable() const = 0;
  virtual bool accessibleEnabled() const = 0;
  virtual bool accessibleSelected() const { return false; }
  virtual void accessiblePress() = 0;
};

// Installs the accessibility factory once per process.
void installPressAccessibility();

}  // namespace quorvex::ui
