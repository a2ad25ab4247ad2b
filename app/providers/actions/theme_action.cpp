#include "app/providers/actions/theme_action.h"

#include "app/common/scheduler.h"
#include "app/providers/state/runtime_cells.h"

namespace quorvex {

ThemeAction::ThemeAction(state::Container& container, ThemeEnvironment environment)
    : container_(container), env_(std::move(environment)) {}

ThemeAction::~ThemeAction() = default;

void ThemeAction::later(std::function<void()> f) {
  auto guarded = tasks_.guard(std::move(f));
  if (env_.afterFrame) {
    env_.afterFrame(std::move(guarded));
  } else {
    scheduler().post(std::move(guarded));
  }
}

void ThemeAction::updateBrightness() {
  later([this] {
    const bool dark = env_.platformIsDark && env_.platformIsDark();
    container_.notifier(state::systemBrightnessProvider).setValue(dark ? state::Brightness::dark : state::Brightness::light);
  });
}

}  // namespace quorvex
