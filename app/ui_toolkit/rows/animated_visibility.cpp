/*
 * Folds one child away along an axis while it slides and fades, or brings it back. setShown starts
 * the controller; its ticks run sync, which announces a new size, places the child by childRect
 * and sets its opacity. Size, offset and opacity all come from the one eased number of value().
 * child_ is the child given last and presented_ the one on screen, which stays through the hiding
 * run until drop() takes it out.
 */
#include "app/ui_toolkit/rows/animated_visibility.h"

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/rows/input_exclusion.h"

#include <QGraphicsOpacityEffect>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {

VisibilityMotion VisibilityMotion::bottomNavigation() {
  // Folds downwards: the box loses height from its bottom while the bar
  // slides down out of it.
  return {Qt::Vertical, Qt::AlignTop | Qt::AlignHCenter, QPointF(0, 1)};
}

VisibilityMotion VisibilityMotion::sidebar() {
  // Folds toward the start edge, sliding out the way it came.
  return {Qt::Horizontal, Qt::AlignVCenter | Qt::AlignRight, QPointF(-1, 0)};
}

AnimatedVisibility::AnimatedVisibility(bool shown, VisibilityMotion motion, QWidget* child, QWidget* parent)
    : View(parent), motion_(motion), shown_(shown), child_(child) {
  AnimationController::Options o;
  // Starts at the end value, so the first state shows without an animation.
  o.value = shown ? 1.0 : 0.0;
  o.duration = std::chrono::milliseconds(kDurationMs);
  controller_ = std::make_unique<AnimationController>(this, o);
  forward_ = std::make_shared<Cubic>(0.0, 0.0, 0.0, 1.0);
  reverse_ = Curve::flipped(std::make_shared<Cubic>(0.3, 0.0, 1.0, 1.0));
  controller_->addListener([this] { sync(); }, this);
  controller_->addStatusListener(
      [this](AnimationStatus s) {
        // A run that ends at zero while shown_ is true again must not hide the child.
        if (s == AnimationStatus::dismissed && !shown_) drop();
        sync();
      },
      this);
  if (child_) child_->setParent(this);
  if (shown_) {
    presented_ = child_;
    includeChild_ = presented_ != nullptr;
  } else if (child_) {
    child_->hide();
  }
  setInputExcluded(this, !shown_);
  sync();
}

AnimatedVisibility* AnimatedVisibility::bottomNavigation(bool shown, QWidget* child, QWidget* parent) {
  return new AnimatedVisibility(shown, VisibilityMotion::bottomNavigation(), child, parent);
}

AnimatedVisibility* AnimatedVisibility::sidebar(bool shown, QWidget* child, QWidget* parent) {
  return new AnimatedVisibility(shown, VisibilityMotion::sidebar(), child, parent);
}

AnimatedVisibility::~AnimatedVisibility() = default;

double AnimatedVisibility::value() const {
  const double t = controller_->value();
  return controller_->status() == AnimationStatus::reverse ? reverse_->transform(t) : forward_->transform(t);
}

void AnimatedVisibility::setShown(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  if (shown_) {
    presented_ = child_;
    includeChild_ = presented_ != nullptr;
    if (presented_) {
      presented_->setParent(this);
      presented_->show();
    }
    setInputExcluded(this, false);
    controller_->setDuration(motionDuration(this, std::chrono::milliseconds(kDurationMs)));
    controller_->forward();
  } else {
    // Input stops as the hiding starts, not when it ends.
    setInputExcluded(this, true);
    // Nothing is left to reverse here, so the child is dropped directly instead of waiting for the
    // status listener.
    if (controller_->isDismissed()) {
      drop();
    } else {
      controller_->setDuration(motionDuration(this, std::chrono::milliseconds(kDurationMs)));
      controller_->reverse();
    }
  }
  sync();
}

// While shown, the replaced child is hidden, not deleted, and stays parented here. While not
// shown, the new one waits hidden in child_ and the old one may finish its exit; setShown(true)
// then presents the new one.
void AnimatedVisibility::setChild(QWidget* child) {
  if (child == child_) return;
  child_ = child;
  if (child_) {
    child_->setParent(this);
    if (!shown_) child_->hide();
  }
  if (shown_) {
    if (presented_ && presented_ != child_) presented_->hide();
    presented_ = child_;
    includeChild_ = presented_ != nullptr;
    if (presented_) presented_->show();
    setInputExcluded(this, false);
  } else {
    setInputExcluded(this, true);
  }
  sync();
}

void AnimatedVisibility::drop() {
  if (presented_) presented_->hide();
  includeChild_ = false;
  updateGeometry();
}

QSizeF AnimatedVisibility::measure(const BoxConstraints& constraints) const {
  QWidget* c = presentedChild();
  if (!c) return constraints.constrain({0, 0});
  QSizeF s = measureWidget(c, constraints);
  const double f = std::max(0.0, value());
  // An 80 high bar at 0.75 takes 60. The constraints have the last word, so a full collapse needs
  // a minimum of 0.
  if (motion_.axis == Qt::Vertical)
    s.setHeight(s.height() * f);
  else
    s.setWidth(s.width() * f);
  return constraints.constrain(s);
}

QRectF AnimatedVisibility::childRect() const {
  QWidget* c = presentedChild();
  if (!c) return {};
  // The child keeps its full size along the collapsing axis and the box's
  // size across it.
  const QSizeF full = motion_.axis == Qt::Vertical
                          ? measureWidget(c, BoxConstraints::tightFor(width(), BoxConstraints::kInfinity).loosen())
                          : measureWidget(c, BoxConstraints{0, BoxConstraints::kInfinity, 0, double(height())});
  QSizeF s = full;
  if (motion_.axis == Qt::Vertical)
    s.setWidth(width());
  else
    s.setHeight(height());
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  Qt::Alignment a = motion_.alignment;
  // The XOR swaps left and right for right-to-left layouts, and dx below changes sign to match. A
  // sidebar 200 wide at 0.75 in a box of 150 is aligned at -50 and slid to -100; right to left it
  // is aligned at 0 and slid to 50.
  if (rtl && (a & (Qt::AlignLeft | Qt::AlignRight))) a ^= (Qt::AlignLeft | Qt::AlignRight);
  double x = 0, y = 0;
  if (a & Qt::AlignRight) x = width() - s.width();
  if (a & Qt::AlignHCenter) x = (width() - s.width()) / 2;
  if (a & Qt::AlignBottom) y = height() - s.height();
  if (a & Qt::AlignVCenter) y = (height() - s.height()) / 2;
  const double t = 1 - value();
  const double dx = motion_.startOffset.x() * (rtl ? -1 : 1) * s.width() * t;
  const double dy = motion_.startOffset.y() * s.height() * t;
  return {x + dx, y + dy, s.width(), s.height()};
}

void AnimatedVisibility::resizeEvent(QResizeEvent*) { sync(); }

void AnimatedVisibility::sync() {
  // Comes before the early return, so that a box without a child also reports its new size.
  updateGeometry();
  QWidget* c = presentedChild();
  if (!c) return;
  // Rounds outwards, so a fraction of a pixel is not cut off the child.
  c->setGeometry(childRect().toAlignedRect());
  const double opacity = std::clamp(value(), 0.0, 1.0);
  auto* fade = dynamic_cast<QGraphicsOpacityEffect*>(c->graphicsEffect());
  if (opacity >= 1.0) {
    // No effect at rest: the child paints as it is.
    if (fade) c->setGraphicsEffect(nullptr);
    return;
  }
  if (!fade) {
    fade = new QGraphicsOpacityEffect(c);
    c->setGraphicsEffect(fade);
  }
  fade->setOpacity(opacity);
}

}  // namespace quorvex::ui
