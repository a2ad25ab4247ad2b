// ActivityPresence: the animation (0..1) with which the content below it
// comes in or goes out, found by the views beneath.
#pragma once

#include "app/ui_toolkit/animation_controller.h"

class QWidget;

namespace quorvex::ui {

struct ActivityPresence {
  const AnimationController* animation = nullptr;

  // Places it on `host` (a scope owned by `host`).
  static void place(QWidget* host, const AnimationController* animation);
  // The nearest one's animation, or null; `context` becomes a dependant.
  static const AnimationController* maybeOf(QWidget* context);
};

// The side of the empty-state illustration: 160 when the window is at
// least 560 high, else 120.
struct EmptyIllustration {
  static double dimensionFor(double windowHeight) { return windowHeight >= 560 ? 160 : 120; }
  static double dimensionOf(const QWidget* context);
};

}  // namespace quorvex::ui
