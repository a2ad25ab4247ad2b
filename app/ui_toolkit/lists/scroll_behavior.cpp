/*
 * Decides by platform and axis whether a scroll view gets a bar and which overscroll effect it
 * shows, and publishes that choice to the widgets below a host. By default buildsScrollbar
 * forwards to the virtual addsScrollbar, so a subclass can change the axis rule alone. The own-bar
 * wrapper refuses a bar for one controller and leaves the rest to the behaviour it holds.
 */
#include "app/ui_toolkit/lists/scroll_behavior.h"

#include <typeinfo>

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

bool BaseScrollBehavior::buildsScrollbar(ScrollAxis axis, TargetPlatform platform, const ScrollController*) const {
  return addsScrollbar(axis, platform);
}

bool ShowBarScrollBehavior::addsScrollbar(ScrollAxis axis, TargetPlatform) const { return axis == ScrollAxis::vertical; }

// The base is initialised before wrapped_, so the padding is read before the pointer is moved
// from. A null behaviour gives zero padding and the fallback, which keeps wrapped_ non-null for
// the methods that dereference it.
OwnBarScrollBehavior::OwnBarScrollBehavior(std::shared_ptr<const BaseScrollBehavior> wrapped, const ScrollController* controller)
    : BaseScrollBehavior(wrapped ? wrapped->padding() : ScrollbarPadding{}),
      wrapped_(wrapped ? std::move(wrapped) : ScrollConfiguration::fallback()),
      controller_(controller) {}

bool OwnBarScrollBehavior::buildsScrollbar(ScrollAxis axis, TargetPlatform platform, const ScrollController* controller) const {
  // A null controller never matches, so a view without one follows the wrapped rule.
  if (controller && controller == controller_) return false;  // its bar is already shown
  return wrapped_->buildsScrollbar(axis, platform, controller);
}

bool OwnBarScrollBehavior::shouldNotify(const BaseScrollBehavior& old) const {
  const auto* o = dynamic_cast<const OwnBarScrollBehavior*>(&old);
  if (!o || o->controller_ != controller_) return true;
  const BaseScrollBehavior& was = *o->wrapped_;
  const BaseScrollBehavior& now = *wrapped_;
  // The inherited shouldNotify compares padding alone, so a wrapped behaviour of another type must
  // count as a change here, even with equal padding.
  if (typeid(was) == typeid(now)) return now.shouldNotify(was);
  return true;
}

ScrollConfiguration::ScrollConfiguration(QWidget* host, std::shared_ptr<const BaseScrollBehavior> behavior)
    : Scope<BaseScrollBehavior>(host, behavior ? std::move(behavior) : fallback()) {}

void ScrollConfiguration::setBehavior(std::shared_ptr<const BaseScrollBehavior> behavior) {
  // Like the constructor, this keeps the stored value non-null, which the dereference of value()
  // relies on.
  if (!behavior) behavior = fallback();
  const BaseScrollBehavior& old = *value();
  // A behaviour that says it behaves as the old one is not worth a change:
  // the old one stays.
  const BaseScrollBehavior& next = *behavior;
  if (typeid(old) != typeid(next) || behavior->shouldNotify(old)) setValue(std::move(behavior));
}

// Each call returns the same shared instance, so passing null twice to setBehavior compares equal
// types with equal padding and changes nothing.
std::shared_ptr<const BaseScrollBehavior> ScrollConfiguration::fallback() {
  static const std::shared_ptr<const BaseScrollBehavior> base = std::make_shared<const BaseScrollBehavior>();
  return base;
}

std::shared_ptr<const BaseScrollBehavior> ScrollConfiguration::of(const QWidget* context) {
  const Ptr p = context ? maybeOf(context) : nullptr;
  return p ? p : fallback();
}

}  // namespace quorvex::ui
