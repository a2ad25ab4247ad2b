/*
 * Publishes an animation to the views below a host through a Scope, and sizes the empty-state
 * illustration from the window's height.
 */
#include "app/ui_toolkit/activity_presence.h"

#include "app/ui_toolkit/scope.h"

#include <QWidget>

namespace quorvex::ui {

void ActivityPresence::place(QWidget* host, const AnimationController* animation) {
  auto value = std::make_shared<const ActivityPresence>(ActivityPresence{animation});
  // The nearest scope may belong to an ancestor; only one on this very host is updated, otherwise
  // the host gets its own.
  if (auto* existing = Scope<ActivityPresence>::nearest(host); existing && existing->host() == host) {
    if (existing->value()->animation != animation) existing->setValue(std::move(value));
    return;
  }
  new Scope<ActivityPresence>(host, std::move(value));
}

const AnimationController* ActivityPresence::maybeOf(QWidget* context) {
  const auto p = Scope<ActivityPresence>::of(context);
  return p ? p->animation : nullptr;
}

double EmptyIllustration::dimensionOf(const QWidget* context) {
  const QWidget* w = context ? context->window() : nullptr;
  // Without a context the height counts as 0, giving 120.
  return dimensionFor(w ? w->height() : 0);
}

}  // namespace quorvex::ui
