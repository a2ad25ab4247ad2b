#include "app/ui_toolkit/lists/scroll_behavior.h"

namespace quorvex::ui {

bool isTouchPlatform(TargetPlatform platform) {
  return platform == TargetPlatform::android || platform == TargetPlatform::iOS || platform == TargetPlatform::fuchsia;
}

BaseScrollBehavior::~BaseScrollBehavior() = default;

std::set<PointerDeviceKind> BaseScrollBehavior::dragDevices() const {
  return {PointerDeviceKind::touch,    PointerDeviceKind::stylus, PointerDeviceKind::invertedStylus,
          PointerDeviceKind::trackpad, PointerDeviceKind::mouse,  PointerDeviceKind::unknown};
}

OverscrollIndicator BaseScrollBehavior::overscrollIndicator(TargetPlatform platform) const {
  if (platform == TargetPlatform::android) return OverscrollIndicator::stretch;
  if (platform == TargetPlatform::fuchsia) return OverscrollIndicator::glow;
  return OverscrollIndicator::none;
}

bool BaseScrollBehavior::addsScrollbar(ScrollAxis axis, TargetPlatform platform) const {
  return axis == ScrollAxis::vertical && !isTouchPlatform(platform);
}

bool ShowBarScrollBehavior::addsScrollbar(ScrollAxis axis, TargetPlatform) const { return axis == ScrollAxis::vertical; }

}  // namespace quorvex::ui
