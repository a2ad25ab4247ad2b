// Accessibility of the indicators: the progress bar's value text, and the
// skeletons kept out of the tree readers walk.
#pragma once

namespace quorvex::ui {

// Installs the accessibility factory once per process.
void installIndicatorAccessibility();

}  // namespace quorvex::ui
