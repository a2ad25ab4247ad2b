/*
 * Swaps children by cross-fading two layers, and separately keeps a built child until it goes
 * stale. setChild moves the incoming layer to the outgoing slot, wraps the new child and restarts
 * both controllers; their ticks run sync, which sets geometry and opacity from the eased values.
 * Once the outgoing controller is dismissed its layer is dropped, so at most two are held.
 * MemoBuilder shares none of this state: it builds on construction, on unequal dependencies and
 * when a scope changes.
 */
#include "app/ui_toolkit/rows/fade_box.h"

#include "app/ui_toolkit/activity_presence.h"
#include "app/ui_toolkit/motion.h"

#include <QGraphicsOpacityEffect>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {

namespace {

// Dips below 0 soon after its start, so an incoming child first shrinks a little under 0.4 of its
// size.
const Curve& fadeEaseInBack() {
  static const Cubic curve(0.6, -0.28, 0.735, 0.045);
  return curve;
}
// Overshoots 1 near its end. The outgoing value runs from 1 down to 0, so a leaving child swells
// slightly before it shrinks.
const Curve& fadeEaseOutBack() {
  static const Cubic curve(0.175, 0.885, 0.32, 1.275);
  return curve;
}

// One child of the stack, carrying its own fade for the views below.
class FadeLayer : public View {
 public:
  FadeLayer(QWidget* child, const AnimationController* fade, QWidget* parent) : View(parent), child_(child) {
    ActivityPresence::place(this, fade);
    // The layer now owns the child: deleting the layer deletes it too, unless it has moved to
    // another parent by then.
    if (child_) child_->setParent(this);
  }
  QWidget* child() const { return child_; }
  QSizeF measure(const BoxConstraints& c) const override { return child_ ? measureWidget(child_, c) : c.smallest(); }

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (child_) child_->setGeometry(rect());
  }

 private:
  QPointer<QWidget> child_;
};

// A layer let go leaves the screen at once: it would stay drawn over or
// under the next one until the loop's next turn deletes it (a harness
// that pumps events without that turn keeps it for good).
void dropLayer(QPointer<QWidget>& layer) {
  if (!layer) return;
  layer->hide();
  layer->deleteLater();
  layer = nullptr;
}

void fadeLayerOpacity(QWidget* w, double opacity) {
  auto* fade = dynamic_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
  if (opacity >= 1.0) {
    // At full opacity the effect is removed, which also deletes it, so a resting child is painted
    // directly.
    if (fade) w->setGraphicsEffect(nullptr);
    return;
  }
  if (!fade) {
    fade = new QGraphicsOpacityEffect(w);
    w->setGraphicsEffect(fade);
  }
  fade->setOpacity(std::clamp(opacity, 0.0, 1.0));
}

}  // namespace

FadeBox::FadeBox(QWidget* child, Qt::Alignment alignment, Kind kind, QWidget* parent)
    : View(parent), kind_(kind), alignment_(alignment) {
  AnimationController::Options o;
  o.value = 1.0;
  o.duration = std::chrono::milliseconds(300);
  in_ = std::make_unique<AnimationController>(this, o);
  o.value = 0.0;
  out_ = std::make_unique<AnimationController>(this, o);
  in_->addListener([this] { sync(); }, this);
  out_->addListener([this] { sync(); }, this);
  out_->addStatusListener(
      [this](AnimationStatus s) {
        if (s == AnimationStatus::dismissed) dropLayer(out_layer_);
      },
      this);
  if (child) in_layer_ = new FadeLayer(child, in_.get(), this);
  sync();
}

FadeBox::~FadeBox() = default;

QWidget* FadeBox::current() const {
  auto* l = dynamic_cast<FadeLayer*>(in_layer_.data());
  return l ? l->child() : nullptr;
}

QWidget* FadeBox::outgoing() const {
  auto* l = dynamic_cast<FadeLayer*>(out_layer_.data());
  return l ? l->child() : nullptr;
}

void FadeBox::setChild(QWidget* child) {
  if (child == current()) return;
  // FadeScaleBox keeps its fixed time even when motion is off.
  const Duration d = kind_ == Kind::fade ? motionDuration(this, std::chrono::milliseconds(300))
                                         : Duration(std::chrono::milliseconds(300));
  // One child fades out at a time: a switch in mid-fade drops the older one. Its deletion is
  // deferred, so that same child can be passed in again and moves to its new layer before the old
  // one dies.
  dropLayer(out_layer_);
  out_layer_ = in_layer_;
  // Views below the old child must follow the fade out from now on, as in_ restarts from 0 for the
  // new child.
  if (out_layer_) ActivityPresence::place(out_layer_, out_.get());
  in_layer_ = child ? new FadeLayer(child, in_.get(), this) : nullptr;
  if (in_layer_) in_layer_->show();
  in_->setDuration(d);
  out_->setDuration(d);
  // A child caught halfway through its fade in leaves from full value, not from where it stood.
  out_->setValue(1.0);
  in_->forward(0.0);
  out_->reverse();
  if (out_->isDismissed()) dropLayer(out_layer_);
  sync();
}

double FadeBox::incomingValue() const {
  const double v = in_->value();
  return kind_ == Kind::fade ? Curves::easeOut()->transform(v) : fadeEaseInBack().transform(v);
}

double FadeBox::outgoingValue() const {
  const double v = out_->value();
  return kind_ == Kind::fade ? Curves::easeIn()->transform(v) : fadeEaseOutBack().transform(v);
}

QSizeF FadeBox::measure(const BoxConstraints& constraints) const {
  QSizeF s;
  // Takes the larger width and the larger height: layers of 100 × 20 and 60 × 40 ask for 100 × 40.
  for (QWidget* l : {in_layer_.data(), out_layer_.data()})
    if (l) s = s.expandedTo(measureWidget(l, constraints.loosen()));
  return constraints.constrain(s);
}

QRectF FadeBox::rectFor(QWidget* layer, double value) const {
  QSizeF s = measureWidget(layer, BoxConstraints::loose(size()));
  // Value 0 gives 0.4 of the size, 0.5 gives 0.7 and 1 the whole. Eased values may leave 0 … 1,
  // hence the floor against a negative size.
  if (kind_ == Kind::fadeScale) s *= std::max(0.0, 0.4 + 0.6 * value);
  Qt::Alignment h = alignment_ & Qt::AlignHorizontal_Mask;
  // Flipping both bits swaps left and right; a centred alignment has neither and stays.
  if (layoutDirection() == Qt::RightToLeft && (h & (Qt::AlignLeft | Qt::AlignRight))) h ^= (Qt::AlignLeft | Qt::AlignRight);
  double x = (width() - s.width()) / 2, y = (height() - s.height()) / 2;
  if (h & Qt::AlignLeft) x = 0;
  if (h & Qt::AlignRight) x = width() - s.width();
  if (alignment_ & Qt::AlignTop) y = 0;
  if (alignment_ & Qt::AlignBottom) y = height() - s.height();
  return {QPointF(x, y), s};
}

void FadeBox::resizeEvent(QResizeEvent*) { sync(); }

void FadeBox::sync() {
  if (in_layer_) {
    const double v = incomingValue();
    in_layer_->setGeometry(rectFor(in_layer_, v).toAlignedRect());
    fadeLayerOpacity(in_layer_, std::clamp(v, 0.0, 1.0));
    in_layer_->raise();
  }
  if (out_layer_) {
    const double v = outgoingValue();
    out_layer_->setGeometry(rectFor(out_layer_, v).toAlignedRect());
    fadeLayerOpacity(out_layer_, std::clamp(v, 0.0, 1.0));
  }
  updateGeometry();
}

// ---- MemoBuilder

MemoBuilder::MemoBuilder(std::vector<QVariant> dependencies, Builder builder, QWidget* parent)
    : View(parent), deps_(std::move(dependencies)), builder_(std::move(builder)) {
  build();
}

void MemoBuilder::setDependencies(std::vector<QVariant> dependencies) {
  if (dependencies == deps_) return;
  deps_ = std::move(dependencies);
  build();
}

void MemoBuilder::dependenciesChanged() {
  // A scope the builder read changed: the kept child is stale.
  build();
  View::dependenciesChanged();
}

void MemoBuilder::build() {
  if (child_) child_->deleteLater();
  child_ = builder_ ? builder_(this) : nullptr;
  ++builds_;
  if (child_) {
    child_->setParent(this);
    child_->setGeometry(rect());
    // setParent hides a widget, so the child has to be shown again.
    child_->show();
  }
  updateGeometry();
}

QSizeF MemoBuilder::measure(const BoxConstraints& constraints) const {
  return child_ ? measureWidget(child_, constraints) : constraints.smallest();
}

void MemoBuilder::layoutChildren() { if (child_) child_->setGeometry(rect()); }

}  // namespace quorvex::ui
