/*
 * Turns pointer presses, drags and hovers into a paint-time transform driven by four springs:
 * lift, hover and one pull per axis. Input arrives through the probe's pointer events, through
 * press, drag and release, or from an ElasticHover inside, and does no more than give the springs
 * new targets. Each spring change then runs onMotion, which stores the shown values, sets the
 * layer and tells the followers. Widgets below a press can subscribe to the presses above them and
 * ask where those transforms place them.
 */
#include "app/ui_toolkit/layout/elastic_press.h"

#include "app/ui_toolkit/gesture_binding.h"
#include "app/ui_toolkit/gesture_recognizers.h"
#include "app/ui_toolkit/layer.h"
#include "app/ui_toolkit/layout/spring.h"
#include "app/ui_toolkit/teardown.h"
#include "app/ui_toolkit/mouse_region.h"
#include "app/ui_toolkit/press_surface.h"

#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace quorvex::ui {

// Sees the pointers offered to the press (it sits in the hit path) and
// follows the one it takes; it never joins the arena, so the control's own
// recognisers decide what the gesture is.
class ElasticPressProbe : public GestureRecognizer {
 public:
  explicit ElasticPressProbe(ElasticPress* press) : press_(press) {}
  void handleEvent(const PointerEvent& event) override {
    switch (event.type) {
      case PointerEventType::move:
        press_->pointerMove(event.pointer, event.position);
        break;
      case PointerEventType::up:
      case PointerEventType::cancel:
        binding().router().removeRoute(event.pointer, this);
        press_->pointerEnd(event.pointer);
        break;
      default:
        break;
    }
  }
  void acceptGesture(int) override {}
  void rejectGesture(int) override {}

 protected:
  void addAllowedPointer(const PointerEvent& down) override {
    const bool wasActive = press_->hasActivePointer();
    press_->pointerDown(down.pointer, down.buttons, down.position);
    // pointerDown may refuse the pointer (disabled, no left button, another one held), so the
    // route is added only when this very down made the press active. Up or cancel removes it
    // again.
    if (!wasActive && press_->hasActivePointer()) binding().router().addRoute(down.pointer, this);
  }

 private:
  ElasticPress* press_;
};

namespace {

bool elasticFinite(double v) { return std::isfinite(v); }

}  // namespace

std::optional<QTransform> elasticPressMatrix(const QRectF& r, double lift, QPointF pull, double reach) {
  const double w = r.width(), h = r.height();
  // Written as !(w > 0) so that NaN is refused along with zero and negative sizes.
  if (!(w > 0) || !(h > 0) || !elasticFinite(w) || !elasticFinite(h) || !elasticFinite(lift) ||
      !elasticFinite(pull.x()) || !elasticFinite(pull.y()) || !elasticFinite(reach) || !elasticFinite(r.x()) ||
      !elasticFinite(r.y())) {
    return std::nullopt;
  }
  // The longer side grows by `reach` at full lift and the shorter one in proportion: 200 × 50 with
  // reach 16 gives 0.08, so 216 × 54. The cap of 0.25 holds small controls back: at 40 × 40 the
  // ratio would be 0.4, but the result is 50 × 50.
  const double g = std::min(reach / std::max(w, h), 0.25);
  const double sx = (1 + std::abs(pull.x()) / w * 0.5) * (1 + lift * g);
  const double sy = (1 + std::abs(pull.y()) / h * 0.5) * (1 + lift * g);
  const QPointF c = r.center();
  // The offset c × (1 − s) keeps the centre fixed while scaling, so the centre moves by exactly
  // the pull. At width 200, no lift and a pull of 20, sx is 1.05: the right edge moves by 25 and
  // the left by 15.
  return QTransform(sx, 0, 0, sy, c.x() * (1 - sx) + pull.x(), c.y() * (1 - sy) + pull.y());
}

ElasticPress::ElasticPress(QWidget* child, QWidget* parent)
    : SingleChildView(parent),
      lift_(std::make_unique<Spring>(this, 0.0)),
      hover_(std::make_unique<Spring>(this, 0.0)),
      pullX_(std::make_unique<Spring>(this, 0.0)),
      pullY_(std::make_unique<Spring>(this, 0.0)) {
  auto* detector = new GestureDetector(this);
  detector->add<ElasticPressProbe>(this);
  lift_->addListener(
      [this] {
        // Runs on lift changes so that a release made early in the swell is completed once the
        // lift has grown far enough.
        settleCheck();
        onMotion();
      },
      this);
  for (Spring* s : {hover_.get(), pullX_.get(), pullY_.get()}) s->addListener([this] { onMotion(); }, this);
  setChild(child);
}

// The children go while the springs stand: a hovered ElasticHover inside
// gives its hover back from its destructor.
ElasticPress::~ElasticPress() { tearDownChildren(this); }

void ElasticPress::setPressEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // The hover swell follows the switch; presses in progress end normally.
  retargetHover();
}

void ElasticPress::retargetHover() {
  const double target = enabled_ && hoverCount_ > 0 ? kHoverSwell : 0.0;
  // Without the comparison, flipping the switch while nothing hovers would start the spring
  // towards the target it already has.
  if (target != hover_->destination()) hover_->springTo(settleSpring(), target);
}

void ElasticPress::setReach(double reach) {
  if (reach == reach_) return;
  reach_ = reach;
  applyLayer();
}

void ElasticPress::setBoundsOf(BoundsOf boundsOf) {
  boundsOf_ = std::move(boundsOf);
  applyLayer();
}

QRectF ElasticPress::bounds() const {
  if (boundsOf_) return boundsOf_(this);
  return QRectF(QPointF(0, 0), QSizeF(size()));
}

QTransform ElasticPress::matrix() const {
  // Falls back to the identity when the bounds give no matrix, so callers can map through it
  // without a check.
  return elasticPressMatrix(bounds(), shownLift_, shownPull_, reach_).value_or(QTransform());
}

void ElasticPress::pointerDown(int pointer, Qt::MouseButtons buttons, QPointF global) {
  // One pointer drives the press at a time; further ones are ignored until it ends. Being enabled
  // is checked here and not in pointerMove or pointerEnd, so a press under way can still finish
  // after a disable.
  if (!enabled_ || activePointer_ || !(buttons & Qt::LeftButton)) return;
  activePointer_ = pointer;
  swell(mapFromGlobal(global));
}

void ElasticPress::pointerMove(int pointer, QPointF global) {
  // An empty activePointer_ differs from any id, so moves that come after a release are dropped.
  if (activePointer_ != pointer) return;
  pullToward(mapFromGlobal(global));
}

void ElasticPress::pointerEnd(int pointer) {
  if (activePointer_ != pointer) return;
  releaseInternal();
}

void ElasticPress::press(QPointF global) {
  if (!enabled_) return;
  swell(mapFromGlobal(global));
}

void ElasticPress::drag(QPointF global) { pullToward(mapFromGlobal(global)); }

void ElasticPress::release() { releaseInternal(); }

void ElasticPress::swell(QPointF local) {
  pressPoint_ = local;
  // Drops a release still waiting for the lift; otherwise settleCheck would turn this new press
  // back at kSettleAt.
  releasing_ = false;
  lift_->springTo(pressSpring(), 1.0);
}

void ElasticPress::pullToward(QPointF q) {
  if (!elasticFinite(q.x()) || !elasticFinite(q.y())) return;
  const QRectF r = bounds();
  // Without a set limit the stretch is bound to the shorter side: 200 × 64 gives 14.
  const double limit = stretchLimit_ ? *stretchLimit_ : 0.21875 * std::min(r.width(), r.height());
  QPointF anchor = pressPoint_;
  if (pullFromEdges_) {
    // The anchor is the point of the bounds nearest the pointer, so there is no pull while the
    // pointer is inside; at x = 130 over bounds 0 to 100 the distance is 30. The inner max keeps
    // the upper bound from falling below the lower, which std::clamp does not allow.
    anchor = QPointF(std::clamp(q.x(), r.left(), std::max(r.left(), r.right())),
                     std::clamp(q.y(), r.top(), std::max(r.top(), r.bottom())));
  }
  const QPointF d = q - anchor;
  pullX_->springTo(trackSpring(), rubberBand(d.x(), limit));
  pullY_->springTo(trackSpring(), rubberBand(d.y(), limit));
}

void ElasticPress::releaseInternal() {
  // Also forgets a tracked pointer when the release came from outside, so its later moves no
  // longer pull.
  activePointer_.reset();
  pullX_->springTo(pressSpring(), 0.0);
  pullY_->springTo(pressSpring(), 0.0);
  releasing_ = true;
  settleCheck();
}

void ElasticPress::settleCheck() {
  // A quick tap still shows nearly the whole swell: released at lift 0.3, the spring keeps heading
  // for 1 and is turned back on reaching 0.975. Released at 1, it turns back at once.
  if (!releasing_ || lift_->value() < kSettleAt) return;
  // Cleared so that the falling lift, still above kSettleAt for its first steps, does not aim the
  // spring again.
  releasing_ = false;
  lift_->springTo(pressSpring(), 0.0);
}

void ElasticPress::hover(bool in) {
  // A count, since several ElasticHovers may lend to one press. It is kept while disabled too, so
  // enabling under a resting pointer brings the swell. An unmatched leave stops at 0.
  hoverCount_ = std::max(0, hoverCount_ + (in ? 1 : -1));
  hover_->springTo(settleSpring(), enabled_ && hoverCount_ > 0 ? kHoverSwell : 0.0);
}

void ElasticPress::onMotion() {
  const double lift = lift_->value();
  // Hover fills part of what the press leaves over: with hover 0.4, lift 0 shows 0.4, lift 0.5
  // shows 0.7 and lift 1 shows 1, so the two never add up past a full press.
  const double shown = lift + (1 - lift) * hover_->value();
  const double press = lift;
  const QPointF pull(pullX_->value(), pullY_->value());
  if (shown == shownLift_ && press == shownPress_ && pull == shownPull_) return;
  shownLift_ = shown;
  shownPress_ = press;
  shownPull_ = pull;
  // The shown values and the layer are updated before the followers run, so a follower that reads
  // matrix() or paintBoundsOf() gets the new state.
  applyLayer();
  notifyFollowers();
}

void ElasticPress::applyLayer() {
  LayerInfo layer;
  const bool moving = shownLift_ != 0 || !shownPull_.isNull();
  if (child() && moving) {
    if (const auto m = elasticPressMatrix(bounds(), shownLift_, shownPull_, reach_)) layer.transform = *m;
  }
  // Called at rest as well: the default LayerInfo replaces the transform left by the last
  // movement.
  setLayer(this, layer);
}

void ElasticPress::notifyFollowers() {
  if (followers_.empty()) return;
  // A snapshot, so that a misbehaving follower cannot invalidate the walk.
  const std::vector<Follower> snapshot = followers_;
  notifying_ = true;
  try {
    for (const Follower& f : snapshot) f.fn();
  } catch (...) {
    // Without this reset, one throwing follower would leave addFollower and removeFollower
    // refusing for good.
    notifying_ = false;
    throw;
  }
  notifying_ = false;
}

int ElasticPress::addFollower(std::function<void()> follower) {
  if (notifying_) throw std::logic_error("ElasticPress: followers changed while they are notified");
  // Ids are not reused, so an old id cannot remove a later follower.
  const int id = nextFollower_++;
  followers_.push_back({id, std::move(follower)});
  return id;
}

void ElasticPress::removeFollower(int id) {
  if (notifying_) throw std::logic_error("ElasticPress: followers changed while they are notified");
  const auto it = std::find_if(followers_.begin(), followers_.end(), [id](const Follower& f) { return f.id == id; });
  if (it != followers_.end()) followers_.erase(it);
}

ElasticPress* ElasticPress::maybeOf(const QWidget* context) {
  // The search starts at `context` itself; callers that want a press strictly above pass the
  // parent.
  for (const QWidget* w = context; w; w = w->parentWidget()) {
    if (auto* p = dynamic_cast<const ElasticPress*>(w)) return const_cast<ElasticPress*>(p);
  }
  return nullptr;
}

ElasticPress::Unsubscribe ElasticPress::followPresses(const QWidget* widget, std::function<void()> follower) {
  struct Subscription {
    ElasticPress* press;
    std::weak_ptr<char> alive;
    int id;
  };
  std::vector<Subscription> subscriptions;
  // Subscribes to the whole chain, because an outer press moves the widget as much as the nearest
  // one. The chain is the one standing at the time of the call.
  for (ElasticPress* p = maybeOf(widget ? widget->parentWidget() : nullptr); p; p = maybeOf(p->parentWidget())) {
    subscriptions.push_back({p, p->alive_, p->addFollower(follower)});
  }
  return [subscriptions] {
    for (const Subscription& s : subscriptions) {
      if (!s.alive.expired()) s.press->removeFollower(s.id);
    }
  };
}

QRectF ElasticPress::paintBoundsOf(const QWidget* box) {
  const QRectF own(QPointF(0, 0), QSizeF(box->size()));
  QPolygonF shape(own);
  const QWidget* p = box;
  // Walks outwards with `shape` held in the coordinates of `p`: each press with a child first
  // shifts it into its own coordinates, then applies its matrix. A box filling a 100 × 100 press
  // at full lift with reach 16 ends as (−8, −8, 116 × 116).
  for (const QWidget* a = box->parentWidget(); a; a = a->parentWidget()) {
    const auto* press = dynamic_cast<const ElasticPress*>(a);
    if (!press || !press->child()) continue;
    shape.translate(p->mapTo(a, QPointF(0, 0)));
    shape = press->matrix().map(shape);
    p = a;
  }
  if (p == box) return own;
  // Takes off the box's untransformed offset in the outermost press, which brings the shape back
  // to the box's own coordinates.
  shape.translate(-box->mapTo(p, QPointF(0, 0)));
  return shape.boundingRect();
}

double ElasticPress::pressOf(const QWidget* widget) {
  const ElasticPress* p = maybeOf(widget ? widget->parentWidget() : nullptr);
  return p ? p->pressValue() : 0.0;
}

void ElasticPress::layoutChildren() {
  SingleChildView::layoutChildren();
  applyLayer();
}

ElasticHover::ElasticHover(QWidget* child, QWidget* parent) : SingleChildView(parent) {
  setChild(child);
  setAttribute(Qt::WA_Hover);
  region_ = new MouseRegion(this);
  region_->onEnter = [this](QPointF) { enter(); };
  region_->onExit = [this] { exit(); };
}

ElasticHover::~ElasticHover() {
  // The leave a child's teardown raises comes after this object is gone.
  region_->onEnter = nullptr;
  region_->onExit = nullptr;
  exit();
}

void ElasticHover::enter() {
  // A repeated enter must not raise the press's count twice, as exit lowers it once. The press is
  // remembered so that the hover goes back to the one that got it, even if the widget has since
  // moved to another parent.
  if (lentTo_) return;
  lentTo_ = ElasticPress::maybeOf(this);
  if (lentTo_) lentTo_->hover(true);
}

void ElasticHover::exit() {
  // A press being torn down has nothing to give back to.
  if (lentTo_ && !isDying(lentTo_)) lentTo_->hover(false);
  lentTo_ = nullptr;
}

ElasticButton::ElasticButton(QWidget* button, QWidget* parent) : ElasticPress(button, parent) {
  setPressEnabled(true);
  setPullFromEdges(false);
  setReach(kDefaultReach);
  if (auto* surface = dynamic_cast<PressSurface*>(button)) surface->setLook(PressLook::none);
  if (button) {
    // findChildren leaves out `button` itself, hence the separate check above. This runs once,
    // over the widgets present at construction.
    for (QWidget* w : button->findChildren<QWidget*>()) {
      if (auto* s = dynamic_cast<PressSurface*>(w)) s->setLook(PressLook::none);
    }
  }
}

}  // namespace quorvex::ui
