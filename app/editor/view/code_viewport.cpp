/*
 * Keeps the scroll offsets of both axes in step with the field's laid-out size and turns resizes,
 * wheel turns, jumps and animation steps into new offsets. A request for layout only sets a flag;
 * ensureLayout does the work later, then clamps both offsets to the new extents and tells the
 * controllers. Jumps and animation steps go through moveTo, which lays out first so that the
 * limits it clamps to are current. At most one vertical animation is alive, and a vertical jump or
 * a new run ends it.
 */
#include "app/editor/view/code_viewport.h"

#include "app/editor/view/code_field.h"
#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/lists/scroll_view.h"

#include <QResizeEvent>
#include <QWheelEvent>

#include <algorithm>
#include <utility>
#include <cmath>

namespace quorvex {

CodeViewport::CodeViewport(ui::ScrollController* vertical, ui::ScrollController* horizontal, QWidget* parent)
    : QWidget(parent), verticalController_(vertical), horizontalController_(horizontal) {
  vertical_.setPixels(0);
  horizontal_.setPixels(0);
  if (verticalController_) verticalController_->attachPosition(&vertical_);
  if (horizontalController_) horizontalController_->attachPosition(&horizontal_);
}

CodeViewport::~CodeViewport() {
  // The field goes while the viewport it reads is still whole.
  delete std::exchange(field_, nullptr);
  stopAnimation();
  // The positions are members, so the controllers have to let go of them before they are destroyed
  // with the viewport.
  if (verticalController_) verticalController_->detachPosition(&vertical_);
  if (horizontalController_) horizontalController_->detachPosition(&horizontal_);
}

void CodeViewport::setField(CodeField* field) {
  field_ = field;
  if (field_) field_->setGeometry(rect());
  markNeedsLayout();
}

void CodeViewport::markNeedsLayout() {
  needsLayout_ = true;
  if (field_) field_->update();
}

void CodeViewport::ensureLayout() {
  if (!needsLayout_ || layingOut_ || field_ == nullptr) return;
  // Cleared before performLayout, so a request made during the layout stays set for the next call;
  // layingOut_ turns away a nested call.
  needsLayout_ = false;
  layingOut_ = true;
  const double w = width();
  const double h = height();
  vertical_.applyViewportDimension(h);
  horizontal_.applyViewportDimension(w);
  const ui::BoxConstraints constraints{w, lineWrap_ ? w : ui::BoxConstraints::kInfinity, h,
                                       ui::BoxConstraints::kInfinity};
  const QSizeF child = field_->performLayout(constraints);
  layingOut_ = false;
  const double maxV = std::max(child.height() - h, 0.0);
  const double maxH = std::max(child.width() - w, 0.0);
  const double oldV = vertical_.pixels();
  const double oldH = horizontal_.pixels();
  // Compared before the new extents are applied; the first layout counts as a change even when the
  // extent is 0.
  const bool vChanged = vertical_.maxScrollExtent() != maxV || !vertical_.hasContentDimensions();
  const bool hChanged = horizontal_.maxScrollExtent() != maxH || !horizontal_.hasContentDimensions();
  vertical_.applyContentDimensions(0, maxV);
  horizontal_.applyContentDimensions(0, maxH);
  // Content that shrinks pulls the offset back: 800 px in a viewport of 300 leave 500, so an
  // offset of 700 becomes 500 and is reported below.
  vertical_.setPixels(std::clamp(vertical_.pixels(), 0.0, maxV));
  horizontal_.setPixels(std::clamp(horizontal_.pixels(), 0.0, maxH));
  if (verticalController_ && (vChanged || oldV != vertical_.pixels())) verticalController_->positionChanged();
  if (horizontalController_ && (hChanged || oldH != horizontal_.pixels())) horizontalController_->positionChanged();
}

void CodeViewport::moveTo(ui::ScrollPosition& position, ui::ScrollController* controller, double pixels) {
  ensureLayout();
  const double target = std::clamp(pixels, position.minScrollExtent(), position.maxScrollExtent());
  // A NaN target or one already reached ends here, so listeners hear only of real moves.
  if (!std::isfinite(target) || position.pixels() == target) return;
  position.setPixels(target);
  if (controller) controller->positionChanged();
  if (field_) field_->update();
}

void CodeViewport::jumpVertical(double pixels) {
  stopAnimation();
  moveTo(vertical_, verticalController_, pixels);
}

void CodeViewport::jumpHorizontal(double pixels) { moveTo(horizontal_, horizontalController_, pixels); }

void CodeViewport::animateVerticalTo(double pixels, Duration duration, ui::CurvePtr curve, std::function<void()> done) {
  stopAnimation();
  const double from = vertical_.pixels();
  animation_ = std::make_unique<ui::AnimationController>(this, ui::AnimationController::Options{0, duration});
  ui::AnimationController* a = animation_.get();
  a->addListener([this, a, from, pixels, curve] {
    // Without a curve the run is linear: from 100 to 300, t 0.25 gives 150.
    const double t = curve ? curve->transform(a->value()) : a->value();
    moveTo(vertical_, verticalController_, from + (pixels - from) * t);
  }, this);
  a->addStatusListener([this, a, done](ui::AnimationStatus status) {
    if (status != ui::AnimationStatus::completed) return;
    // Retired after this notification: the controller is still telling it.
    QPointer<CodeViewport> self(this);
    // Resets only the run that finished: done may have started another by then, and that one must
    // stay.
    ui::FrameScheduler::instance().scheduleMicrotask([self, a] {
      if (self && self->animation_.get() == a) self->animation_.reset();
    }, this);
    if (done) done();
  }, this);
  a->forward(0);
}

void CodeViewport::stopAnimation() {
  if (!animation_) return;
  animation_->stop();
  animation_.reset();
}

void CodeViewport::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (field_) field_->setGeometry(rect());
  markNeedsLayout();
  ensureLayout();
}

void CodeViewport::wheelEvent(QWheelEvent* event) {
  QPointF delta = event->pixelDelta();
  // Qt counts 120 angle units to a notch, so half a notch of 60 becomes 50 px.
  if (delta.isNull()) delta = QPointF(event->angleDelta()) / 120.0 * kWheelStep;
  if (event->modifiers() & Qt::ShiftModifier) delta = QPointF(delta.y(), delta.x());
  if (delta.y() != 0) jumpVertical(vertical_.pixels() - delta.y());
  if (delta.x() != 0 && !lineWrap_) jumpHorizontal(horizontal_.pixels() - delta.x());
  event->accept();
}

}  // namespace quorvex
