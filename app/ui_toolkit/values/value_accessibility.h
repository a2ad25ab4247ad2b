// Accessibility of the value controls: the check box (checked), the slider
// (percentage value with increase and decrease actions) and the switch
// (toggled, enabled, press action).
#pragma once

namespace quorvex::ui {

// Installs the accessibility factory once per process.
void installValueAccessibility();

}  // namespace quorvex::ui
