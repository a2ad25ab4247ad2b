/*
 * Moves a position, lays out the slivers for it and places their widgets. Wheel, drag, fling and
 * animated run all move the view through jumpTo, which sets the pixels, lays out the viewport and
 * hands over to afterLayout for the widgets, the bar and the listeners. The first layout of an
 * event also queues the end of the layout pass, which may ask for one more layout. A drag runs
 * from dragDown through dragStart and dragUpdate to dragEnd, which may start a fling that frame
 * callbacks carry on. View and controller point at each other without owning, so setController and
 * both destructors undo the link.
 */
#include "app/ui_toolkit/lists/scroll_view.h"

#include "app/ui_toolkit/lists/scroll_notifications.h"

#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/gesture_recognizers.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/lists/sliver.h"
#include "app/ui_toolkit/teardown.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/theme_data.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTabletEvent>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace quorvex::ui {

namespace {

// Tags of the scopes a scroll view watches.
constexpr char kBehaviorWatch = 0;
// The watches take these tags by address, so the equal values do not matter.
constexpr char kThemeWatch = 0;
constexpr char kBarWatch = 0;

// A release slower than this does not fling; faster is capped (per second).
double flingVelocity(double v) {
  // NaN and infinity count as no fling. The caller still passes the 0 on to goBallistic, where the
  // physics may have a run for it.
  if (!std::isfinite(v) || std::abs(v) < GestureSettings::kMinFlingVelocity) return 0;
  return std::clamp(v, -GestureSettings::kMaxFlingVelocity, GestureSettings::kMaxFlingVelocity);
}

// Widget coordinates stay far inside int.
int roundedEdge(double v) { return static_cast<int>(std::lround(std::clamp(v, -1e8, 1e8))); }

}  // namespace

// setController(nullptr) erases the view from views_, so the loop walks a copy. Each view goes on
// with a plain position of its own.
ScrollController::~ScrollController() {
  for (ScrollView* v : std::vector<ScrollView*>(views_)) v->setController(nullptr);
}

ScrollPosition* ScrollController::position() const {
  // Views and attached positions count together: one of each makes two, and the answer is null.
  if (positionCount() != 1) return nullptr;
  return views_.empty() ? positions_.front() : &views_.front()->position();
}

void ScrollController::attachPosition(ScrollPosition* position) {
  // Attaching twice keeps one entry and tells nobody. The controller does not own the position.
  if (std::find(positions_.begin(), positions_.end(), position) != positions_.end()) return;
  positions_.push_back(position);
  notifyListeners();
}

void ScrollController::detachPosition(ScrollPosition* position) {
  if (std::erase(positions_, position) > 0) notifyListeners();
}

ScrollView* ScrollController::view() const { return views_.size() == 1 ? views_.front() : nullptr; }

void ScrollController::jumpTo(double offset) {
  // A copy again, because each view's jump can notify listeners that attach or detach views.
  for (ScrollView* v : std::vector<ScrollView*>(views_)) v->jumpTo(offset);
  bool moved = false;
  for (ScrollPosition* p : positions_) {
    // Attached positions have no view to lay out after the move, so the offset is brought into
    // range here: 500 in a range of 0 to 300 becomes 300.
    const double target = std::clamp(offset, p->minScrollExtent(), p->maxScrollExtent());
    // A position without pixels reads as 0 but was never placed, so it is set even when the target
    // is 0 too.
    if (p->hasPixels() && p->pixels() == target) continue;
    p->setPixels(target);
    moved = true;
  }
  // One notification covers all the attached positions; the views told their own changes while
  // they laid out.
  if (moved) notifyListeners();
}

std::unique_ptr<ScrollPosition> ScrollController::createScrollPosition(const ScrollPhysics* physics,
                                                                       std::optional<double> initialPixels) const {
  return std::make_unique<ScrollPosition>(physics, initialPixels);
}

void ListController::jumpToItem(std::size_t index, ScrollController& controller) {
  if (!manager_ || controller.positionCount() != 1) return;
  // With stride 2, item 3 is child 6, since the gaps count as children.
  const double offset = manager_->getOffsetToReveal(index * stride_);
  if (!std::isfinite(offset)) return;
  const ScrollPosition& p = *controller.position();
  // The offset is not clamped, so an item near an end can ask for a place past it. A view already
  // resting at that end is left alone.
  if (offset <= p.minScrollExtent() && p.pixels() == p.minScrollExtent()) return;
  if (offset >= p.maxScrollExtent() && p.pixels() == p.maxScrollExtent()) return;
  controller.jumpTo(offset);
}

// The content drag: a drag recogniser of the binding that takes the pointer
// kinds of the behaviour in force, along the view's axis only, and says when
// it lost the arena.
class ScrollView::DragRecognizer : public DragGestureRecognizer {
 public:
  DragRecognizer(DragAxis axis, ScrollView* view) : DragGestureRecognizer(axis), view_(view), vertical_(axis == DragAxis::vertical) {}
  std::function<void()> onRejected;

  // Both axes have a recogniser at all times. The one across the view's axis refuses here, so a
  // change of axis direction needs no new recognisers.
  bool isPointerAllowed(const PointerEvent& down) const override {
    return view_->allowsDrag(down, vertical_) && DragGestureRecognizer::isPointerAllowed(down);
  }
  void rejectGesture(int pointer) override {
    // The base class settles its own state first; only then does the view let go of its hold.
    DragGestureRecognizer::rejectGesture(pointer);
    if (onRejected) onRejected();
  }

 private:
  ScrollView* view_;
  bool vertical_;
};

class ScrollView::Placer : public WidgetPlacer {
 public:
  explicit Placer(ScrollView& view) : view_(view) {}
  void place(QWidget* widget, const SliverPaintRect& r) override {
    if (!widget) return;
    double m0 = r.main, m1 = r.main + r.mainExtent;
    const double c0 = r.cross, c1 = r.cross + r.crossExtent;
    // A rectangle that is not finite is skipped, and the widget keeps its old geometry.
    if (!std::isfinite(m0) || !std::isfinite(m1) || !std::isfinite(c0) || !std::isfinite(c1)) return;
    if (axisIsReversed(view_.axisDirection_)) {
      // Offsets grow from the bottom (or right) edge.
      const double v = view_.mainAxisExtent();
      // In a view 600 long, a row at 0 to 50 lands at 550 to 600. Both ends swap roles, so m1 is
      // replaced only after `from` was taken from it.
      const double from = v - m1;
      m1 = v - m0;
      m0 = from;
    }
    // Edges are rounded, not sizes, so that neighbours meet without a gap: a row from 10.4 to 20.6
    // covers 10 to 21, and the next one, from 20.6, starts at 21.
    const int a0 = roundedEdge(m0), a1 = roundedEdge(m1), b0 = roundedEdge(c0), b1 = roundedEdge(c1);
    const QRect rect = view_.isVertical() ? QRect(b0, a0, b1 - b0, a1 - a0) : QRect(a0, b0, a1 - a0, b1 - b0);
    if (widget->geometry() != rect) widget->setGeometry(rect);
    if (widget->isHidden()) widget->show();
  }

 private:
  ScrollView& view_;
};

// position_ is built from defaultPhysics_ and viewport_ from *position_, so the members must stay
// declared in that order.
ScrollView::ScrollView(QWidget* parent)
    : View(parent), position_(std::make_unique<ScrollPosition>(&defaultPhysics_)), viewport_(*position_) {
  // Touches come to the view as touches (the binding takes them), not as
  // mouse events made from them.
  setAttribute(Qt::WA_AcceptTouchEvents);
  bar_ = new ScrollbarOverlay(this, this);
  auto* detector = new GestureDetector(this);
  verticalDrag_ = &detector->add<DragRecognizer>(DragAxis::vertical, this);
  horizontalDrag_ = &detector->add<DragRecognizer>(DragAxis::horizontal, this);
  for (DragRecognizer* r : {verticalDrag_, horizontalDrag_}) {
    r->onDown = [this](QPointF p) { dragDown(p); };
    r->onStart = [this](QPointF p) { dragStart(p); };
    r->onUpdate = [this](const DragUpdateDetails& d) { dragUpdate(d.primaryDelta, d.position); };
    r->onEnd = [this](const DragEndDetails&) { dragEnd(); };
    r->onCancel = [this] {
      // A cancelled drag lets go without a fling.
      dragLast_.reset();
      // dragEnd takes a last sample only while dragLast_ is set. With both cleared it measures an
      // empty tracker.
      tracker_.reset();
      dragEnd();
    };
    r->onRejected = [this] { dragRejected(); };
  }
}

ScrollView::~ScrollView() {
  // This comes before stopBallistic, which would run the animated run's `done` on a view that is
  // being destroyed.
  retireDriven(false);
  stopBallistic();
  if (ScrollController* old = controller_) {
    // The view leaves the list before the controller notifies, so that a listener no longer finds
    // it there.
    std::erase(old->views_, this);
    controller_ = nullptr;
    old->changed();
  }
  // The recognisers go with the detector (a child): leave the arena now.
  verticalDrag_->dispose();
  horizontalDrag_->dispose();
}

TargetPlatform ScrollView::platform() const { return Theme::peek(this)->platform(); }

std::shared_ptr<const BaseScrollBehavior> ScrollView::behavior() const { return ScrollConfiguration::of(this); }

bool ScrollView::showsOwnScrollbar() const {
  return behavior()->buildsScrollbar(isVertical() ? ScrollAxis::vertical : ScrollAxis::horizontal, platform(), controller_);
}

void ScrollView::setController(ScrollController* controller) {
  if (controller == controller_) return;
  ScrollController* old = controller_;
  // Off the old list first, while the old controller's listeners are told only at the end, when
  // the view is whole again.
  if (old) std::erase(old->views_, this);
  controller_ = controller;
  // Stopped while position_ is still the old one, so that this one returns to idle before it is
  // absorbed.
  stopBallistic();
  // The new controller's kind of position, standing where the old one stood.
  std::unique_ptr<ScrollPosition> next = controller_ ? controller_->createScrollPosition(physics_, std::nullopt)
                                                     : std::make_unique<ScrollPosition>(physics_);
  // A controller's override may answer null; the view must never be without a position.
  if (!next) next = std::make_unique<ScrollPosition>(physics_);
  // A view not shown yet has no place to keep: the controller's initial
  // offset stands (brought into range by the next layout).
  if (!next->hasPixels() || isVisible()) next->absorb(*position_);
  next->setPhysics(physics_);
  // The viewport is pointed at the new position before the move below destroys the old one.
  viewport_.setPosition(*next);
  position_ = std::move(next);
  position_->setAxisReversed(axisIsReversed(axisDirection_));
  // Nothing to take over means no range yet, and a layout supplies it.
  if (!position_->hasContentDimensions()) relayout();
  if (controller_) controller_->views_.push_back(this);
  if (old) old->changed();
  // Told last, with the view listed and its position in place, so that a listener can use
  // position() or jumpTo at once.
  if (controller_) controller_->changed();
}

// Null brings back the default physics. A raw pointer is not owned: the caller keeps it alive
// while the view uses it.
void ScrollView::setPhysics(const ScrollPhysics* physics) {
  physics_ = physics ? physics : &defaultPhysics_;
  position_->setPhysics(physics_);
  // Physics kept by the view are dropped only when another pointer takes over, and only after the
  // position stopped using them.
  if (ownedPhysics_.get() != physics) ownedPhysics_.reset();
}

void ScrollView::setPhysics(std::shared_ptr<const ScrollPhysics> physics) {
  const ScrollPhysics* raw = physics.get();
  // Stored before the raw overload runs, which then finds the same pointer and keeps it.
  ownedPhysics_ = std::move(physics);
  setPhysics(raw);
}

void ScrollView::setSlivers(std::vector<Sliver*> slivers) {
  viewport_.setSlivers(std::move(slivers));
  relayout();
}

void ScrollView::setAxisDirection(AxisDirection direction) {
  if (direction == axisDirection_) return;
  axisDirection_ = direction;
  position_->setAxisReversed(axisIsReversed(direction));
  viewport_.setAxisDirection(direction);
  relayout();
}

void ScrollView::setShrinkWrap(bool shrinkWrap) {
  if (shrinkWrap == shrinkWrap_) return;
  shrinkWrap_ = shrinkWrap;
  // The parent layout must ask measure again, since the view's wish now depends on other rules.
  updateGeometry();
  relayout();
}

void ScrollView::setCacheExtent(double extent) {
  viewport_.setCacheExtent(extent);
  relayout();
}

void ScrollView::setScrubHint(ScrubHint hint) { bar_->setScrubHint(std::move(hint)); }

ScrollbarHintPill* ScrollView::hintPill() const { return bar_->hintPill(); }

void ScrollView::jumpTo(double pixels) {
  if (!std::isfinite(pixels)) return;
  // A jump starts a new layout pass: the open one would take the move for a
  // correction of its own.
  if (viewport_.hasLayoutPass()) viewport_.endLayoutPass();
  // The pixels go in unclamped; the layout that follows decides whether they may stand.
  position_->setPixels(pixels);
  layoutViewport(mainAxisExtent(), crossAxisExtent());
  afterLayout(true);
}

void ScrollView::scrollBy(double delta) { jumpTo(position_->pixels() + delta); }

void ScrollView::relayout() {
  layoutViewport(mainAxisExtent(), crossAxisExtent());
  afterLayout(false);
}

double barClearance(std::optional<double> barHeight, double contentTop, double topInHost) {
  if (!barHeight || !std::isfinite(*barHeight) || *barHeight <= 0 || !std::isfinite(topInHost)) return 0;
  // A list that starts at or below the bar's lower edge gets nothing, even where content would
  // start lower still: bar 56, content top 64, list at 60 gives 0.
  if (topInHost >= *barHeight) return 0;
  // With bar 56 and content top 64, a list at 20 in the host gets 44. A content top that is not
  // finite falls back to the bar's height.
  const double top = std::isfinite(contentTop) ? std::max(contentTop, *barHeight) : *barHeight;
  return std::max(0.0, top - topInHost);
}

void ScrollView::setBarClearedPadding(SliverPadding* padding, double less) {
  barPadding_ = padding;
  barLess_ = std::max(0.0, less);
  relayout();
}

double ScrollView::barClearanceHere() {
  // Only a downward list begins under the bar; other directions need no floor.
  if (axisDirection_ != AxisDirection::down || isDying(this)) return 0;
  // The bar's height is told by the scope of the frame the view stands in;
  // a change of it (or of where content starts) lays the view out again.
  auto* scope = Scope<FloatingBarHeight>::nearest(this);
  if (!scope || !scope->host()) return 0;
  // Posted and not run at once, so that the layout comes from the event loop and not from inside
  // the scope's notification.
  const auto relayoutLater = [this] { QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest)); };
  const auto bar = Scope<FloatingBarHeight>::watch(this, &kBarWatch, relayoutLater);
  double top = 0;
  for (const QWidget* w = this; w && w != scope->host(); w = w->parentWidget()) {
    // A list inside another scrolling list moves under the bar with it: the
    // outer one keeps its content clear, never the inner one.
    if (w != this && dynamic_cast<const ScrollView*>(w)) return 0;
    // Sums the offsets up to the host, whose own is left out: a view at 10 in a panel at 30 stands
    // at 40.
    top += w->y();
  }
  return barClearance(bar ? std::optional<double>(bar->value) : std::nullopt, contentTopPadding(this), top);
}

void ScrollView::layoutViewport(double main, double cross) {
  // The floor must be set before the layout that reads the padding. A clearance of 64 with 8
  // brought by the first child leaves 56.
  if (barPadding_) barPadding_->setTopFloor(barClearanceHere() - barLess_);
  // A depth and not a flag, because a builder may cause another layout inside this one.
  ++layingOut_;
  try {
    viewport_.layout(main, cross);
  } catch (...) {
    // Without this, a throwing builder would leave the depth above 0, and every later change of
    // items would wait forever.
    --layingOut_;
    throw;
  }
  // Inner layouts leave the waiting change to the outermost one.
  if (--layingOut_ > 0 || !deferredChange_) return;
  // The rows that layout built stand; now the change may replace them.
  std::function<void()> change = std::move(deferredChange_);
  // Cleared before the call, since the change may lay out again or leave a new change to wait, and
  // a moved-from function is not sure to be empty.
  deferredChange_ = nullptr;
  change();
}

bool ScrollView::deferUntilLaidOut(std::function<void()> change) {
  if (layingOut_ == 0) return false;
  deferredChange_ = std::move(change);
  return true;
}

void ScrollView::afterLayout(bool scrolled) {
  // Widgets and bar come before the listeners, so that a listener sees the new place on screen.
  liveRows_ = placeChildren();
  syncBar(scrolled);
  const ScrollPosition& p = *position_;
  const ScrollMetrics metrics{p.pixels(), p.minScrollExtent(), p.maxScrollExtent(), p.viewportDimension()};
  if (!(metrics == lastMetrics_)) {
    // Stored before anyone is told: a listener that lays out again without changing the metrics
    // causes no second round.
    lastMetrics_ = metrics;
    scrollListeners_.notify();
    if (controller_) controller_->changed();
  }
  if (shrinkWrap_ && viewport_.contentExtent() != lastContentExtent_) {
    lastContentExtent_ = viewport_.contentExtent();
    updateGeometry();
  }
  schedulePassEnd();
}

void ScrollView::schedulePassEnd() {
  // Several layouts in one event share one queued end.
  if (passQueued_) return;
  passQueued_ = true;
  // The layout pass covers this event's layouts and ends right after it.
  FrameScheduler::instance().scheduleMicrotask([this] { endPass(); }, this);
}

void ScrollView::endPass() {
  // Cleared first, so that the layout below can queue the end of the pass it opens.
  passQueued_ = false;
  if (viewport_.endLayoutPass()) relayout();
}

int ScrollView::placeChildren() {
  Placer placer(*this);
  int count = 0;
  for (Sliver* s : viewport_.slivers()) count += s->placeWidgets(placer);
  return count;
}

void ScrollView::syncBar(bool scrolled) {
  // Depend on the behaviour and the theme in force: either changing
  // decides the bar again.
  Scope<BaseScrollBehavior>::watch(this, &kBehaviorWatch, [this] { syncBar(false); });
  Theme::watch(this, &kThemeWatch, [this] { syncBar(false); });
  const bool shows = showsOwnScrollbar();
  if (shows) {
    // Works on a copy of the bar's present options, so that only the padding changes and onScrub
    // and the rest stay as set.
    ScrollbarOverlay::Options o = bar_->options();
    o.padding = behavior()->padding();
    bar_->setOptions(std::move(o));
    bar_->setVisible(true);
    bar_->sync(scrolled);
  } else {
    bar_->setVisible(false);
  }
}

void ScrollView::dependenciesChanged() {
  View::dependenciesChanged();
  syncBar(false);
  // Where content starts under the bar may have moved.
  if (barPadding_) QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

QSizeF ScrollView::measure(const BoxConstraints& constraints) const {
  const BoxConstraints c = constraints.sane();
  const bool vertical = isVertical();
  if (!shrinkWrap_) {
    // A viewport takes all the room it is given.
    return c.constrain(QSizeF(c.hasBoundedWidth() ? c.maxWidth : 0, c.hasBoundedHeight() ? c.maxHeight : 0));
  }
  // Measuring a shrink-wrapping view really lays out its slivers, so this const method changes the
  // viewport and has to put it back.
  auto* self = const_cast<ScrollView*>(this);
  const double crossMax = vertical ? c.maxWidth : c.maxHeight;
  const double crossMin = vertical ? c.minWidth : c.minHeight;
  const double mainMax = vertical ? c.maxHeight : c.maxWidth;
  const double mainMin = vertical ? c.minHeight : c.minWidth;
  // Without a bound across the axis, the view's present size counts, but never less than the
  // minimum.
  const double cross = std::isfinite(crossMax) ? crossMax : std::max(crossMin, crossAxisExtent());
  const double room = std::isfinite(mainMax) ? mainMax : kUnboundedShrinkWrapExtent;
  self->layoutViewport(room, cross);
  // With limits 0 to 400, content of 240 measures 240 and content of 900 measures 400. The inner
  // max keeps the upper bound from falling below the lower one, which clamp requires.
  const double main = std::clamp(viewport_.contentExtent(), mainMin, std::max(mainMin, room));
  // What is on screen stays laid out for the view's own size.
  if (room != mainAxisExtent() || cross != crossAxisExtent()) {
    self->layoutViewport(mainAxisExtent(), crossAxisExtent());
    self->afterLayout(false);
  } else {
    // The trial layout opened a pass too, and without afterLayout nothing else would queue its
    // end.
    self->schedulePassEnd();
  }
  return vertical ? QSizeF(cross, main) : QSizeF(main, cross);
}

bool ScrollView::event(QEvent* event) {
  if (event->type() == QEvent::LayoutRequest) {
    relayout();
    return true;
  }
  return View::event(event);
}

void ScrollView::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  relayout();
}

void ScrollView::notify(int kind, double delta) {
  ScrollNotification n;
  n.kind = kind == 0   ? ScrollNotification::Kind::userScroll
           : kind == 2 ? ScrollNotification::Kind::scrollUpdate
                       : ScrollNotification::Kind::scrollEnd;
  // A growing offset is `reverse`, a shrinking one `forward`. The end of a scroll passes 0 and is
  // `idle`.
  n.direction = delta < 0 ? ScrollDirection::forward : delta > 0 ? ScrollDirection::reverse : ScrollDirection::idle;
  n.metrics = {position_->pixels(), position_->minScrollExtent(), position_->maxScrollExtent(), position_->viewportDimension()};
  ScrollNotificationListener::dispatch(this, n);
}

void ScrollView::wheelEvent(QWheelEvent* event) {
  const QPoint pixels = event->pixelDelta();
  // Exact pixels win where the device reports them. Otherwise 120 angle units make one notch, so
  // an angle of 60 gives 50 pixels.
  const QPointF d = !pixels.isNull() ? QPointF(pixels) : QPointF(event->angleDelta()) / 120.0 * kWheelStep;
  // Qt's sign says where content moves; ours where the view scrolls.
  double dx = -d.x(), dy = -d.y();
  // Shift turns a vertical wheel sideways (macOS wheels do that themselves).
  if ((event->modifiers() & Qt::ShiftModifier) && dx == 0 && platform() != TargetPlatform::macOS) std::swap(dx, dy);
  double delta = isVertical() ? dy : dx;
  if (axisIsReversed(axisDirection_)) delta = -delta;
  // The position is asked before the range is looked at, so that a sheet can take the wheel even
  // when its content has nowhere to scroll.
  if (delta != 0 && position_->takesPointerScroll(delta, axisIsReversed(axisDirection_))) {
    event->accept();
    return;
  }
  const ScrollPosition& p = *position_;
  // The bounds stretch to the present pixels: at 520 in a range of 0 to 500, a further +100
  // changes nothing and is passed on, while -100 is used.
  const double target = std::clamp(p.pixels() + delta, std::min(p.minScrollExtent(), p.pixels()),
                                   std::max(p.maxScrollExtent(), p.pixels()));
  // A wheel this view cannot use goes on to the scroll views around it.
  if (delta == 0 || target == p.pixels()) {
    event->ignore();
    return;
  }
  stopBallistic();
  userScrollBy(delta);
  // A wheel step has no release, so each one is told as a complete scroll.
  notify(1, 0);
  event->accept();
}

void ScrollView::mousePressEvent(QMouseEvent* event) { event->accept(); }

void ScrollView::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void ScrollView::tabletEvent(QTabletEvent* event) { event->accept(); }

bool ScrollView::allowsDrag(const PointerEvent& down, bool vertical) const {
  if (vertical != isVertical()) return false;
  if (behavior()->dragDevices().count(down.kind) == 0) return false;
  return !dragStartFilter_ || dragStartFilter_(down);
}

void ScrollView::dragDown(QPointF position) {
  // A press catches a running fling or animated run; this goes before the hold, which begins from
  // a settled state.
  stopBallistic();
  position_->setActivity(ScrollActivityKind::hold);
  tracker_.reset();
  // All samples use the scheduler's clock, the release sample in dragEnd included, so that the
  // times can be compared.
  tracker_.addPosition(FrameScheduler::instance().clock().now(), position);
  dragLast_ = position;
}

void ScrollView::dragStart(QPointF) {
  // The drag is in force before the position hears of it and may share it with its surroundings.
  position_->setActivity(ScrollActivityKind::drag);
  position_->userDragBegan(axisIsReversed(axisDirection_));
}

void ScrollView::dragUpdate(double primaryDelta, QPointF position) {
  tracker_.addPosition(FrameScheduler::instance().clock().now(), position);
  dragLast_ = position;
  // The position keeps its share first. If the finger moves up 30 and a sheet takes 10 of it, -20
  // comes back and a downward list scrolls by +20.
  const double delta = scrollDeltaFor(position_->userDragUpdated(primaryDelta));
  if (delta == 0) return;
  userScrollBy(delta);
}

void ScrollView::userScrollBy(double delta) {
  notify(0, delta);
  const double before = position_->pixels();
  scrollBy(delta);
  // At an edge the user scroll is told but no update follows. The update carries the distance
  // really moved, not the one asked for.
  if (position_->pixels() != before) notify(2, position_->pixels() - before);
}

void ScrollView::dragEnd() {
  // The release sample tells a pointer held still from a flick.
  if (dragLast_) tracker_.addPosition(FrameScheduler::instance().clock().now(), *dragLast_);
  const QPointF v = tracker_.velocity();
  const double along = position_->userDragEnded(isVertical() ? v.y() : v.x());
  dragLast_.reset();
  // Idle goes first, because goBallistic sets `ballistic` only when the physics answer with a
  // simulation.
  position_->setActivity(ScrollActivityKind::idle);
  // Content follows the pointer, so the scroll velocity is the pointer's, turned.
  goBallistic(flingVelocity(scrollDeltaFor(along)));
  // A fling tells the end of the scroll itself, when it comes to rest.
  if (!ballistic_) notify(1, 0);
}

void ScrollView::dragRejected() {
  // Another gesture took the pointer (a row's tap): let go of the hold.
  dragLast_.reset();
  // Only a hold is released. Losing the arena in another activity changes nothing here.
  if (position_->activity() == ScrollActivityKind::hold) {
    position_->setActivity(ScrollActivityKind::idle);
    // The press may have stopped content outside its range; velocity 0 lets the physics bring it
    // back.
    goBallistic(0);
  }
}

void ScrollView::stopBallistic() {
  retireDriven(true);
  if (ballisticFrame_) FrameScheduler::instance().cancelFrameCallbackWithId(ballisticFrame_);
  ballisticFrame_ = 0;
  ballistic_.reset();
  ballisticStart_.reset();
  // A hold or a drag is left as it is; only the activity of the run that was stopped ends.
  if (position_->activity() == ScrollActivityKind::ballistic) position_->setActivity(ScrollActivityKind::idle);
}

void ScrollView::goBallistic(double velocity) {
  stopBallistic();
  const ScrollPosition& p = *position_;
  const ScrollMetrics m{p.pixels(), p.minScrollExtent(), p.maxScrollExtent(), p.viewportDimension()};
  const ScrollPhysics* physics = p.physics();
  // Without physics, with a velocity that is not finite, or without a simulation, the content
  // stays where it is.
  std::unique_ptr<Simulation> sim =
      physics && std::isfinite(velocity) ? physics->createBallisticSimulation(m, velocity) : nullptr;
  if (!sim) return;
  ballistic_ = std::move(sim);
  position_->setActivity(ScrollActivityKind::ballistic);
  ballisticFrame_ = FrameScheduler::instance().scheduleFrameCallback([this](Duration t) { ballisticFrame(t); }, this);
}

void ScrollView::ballisticFrame(Duration timeStamp) {
  ballisticFrame_ = 0;
  if (!ballistic_) return;
  // Time counts from the first frame and not from the release, so the run begins at t = 0 without
  // a leap.
  if (!ballisticStart_) ballisticStart_ = timeStamp;
  const double t = std::chrono::duration<double>(timeStamp - *ballisticStart_).count();
  const double before = position_->pixels();
  // Holds the simulation through the calls below, where a listener may stop the run. It also keeps
  // the address from being reused, which the comparison relies on.
  const std::shared_ptr<const Simulation> run = ballistic_;
  jumpTo(ballistic_->x(t));
  if (position_->pixels() != before) notify(2, position_->pixels() - before);
  if (ballistic_ != run) return;  // a listener stopped or replaced the run
  // Done, or stopped by an edge.
  if (ballistic_->isDone(t) || (t > 0 && position_->pixels() == before)) {
    // Stopped before the end is told, so that a listener finds the view at rest and a run it
    // starts is not cut off.
    stopBallistic();
    notify(1, 0);
    return;
  }
  ballisticFrame_ = FrameScheduler::instance().scheduleFrameCallback([this](Duration ts) { ballisticFrame(ts); }, this);
}

void ScrollView::retireDriven(bool runDone) {
  if (!driven_) return;
  // The run may be the one whose listener is calling: delete it later.
  std::shared_ptr<AnimationController> old(driven_.release());
  // driven_ is already empty here, so the run's own listener turns away anything that stop() still
  // tells it.
  old->stop();
  // The closure holds the last reference until the microtask has run. It has no guard, so that it
  // also works while the view is destroyed.
  FrameScheduler::instance().scheduleMicrotask([old] {});
  auto done = std::move(drivenDone_);
  // Emptied before the call, so that `done` can start another run with a `done` of its own.
  drivenDone_ = nullptr;
  if (runDone && done) done();
}

void ScrollView::animateTo(double pixels, Duration duration, CurvePtr curve, std::function<void()> done) {
  stopBallistic();
  // A target that is not finite moves nothing, since jumpTo ignores it, but the end is still told
  // and `done` still runs.
  if (!std::isfinite(pixels) || duration <= Duration{0}) {
    const double before = position_->pixels();
    jumpTo(pixels);
    if (position_->pixels() != before) notify(2, position_->pixels() - before);
    notify(1, 0);
    if (done) done();
    return;
  }
  AnimationController::Options o;
  // Offsets are pixels, not fractions: bounds far outside any content.
  o.lowerBound = -1e12;
  o.upperBound = 1e12;
  o.value = position_->pixels();
  driven_ = std::make_unique<AnimationController>(this, o);
  // Set only after stopBallistic above, which ran the `done` of the run before.
  drivenDone_ = std::move(done);
  AnimationController* run = driven_.get();
  run->addListener([this, run, pixels] {
    // A run that was replaced may still report; its steps must not move the content any more.
    if (driven_.get() != run) return;
    const double before = position_->pixels();
    // The last step uses the target itself, so that the curve's rounding cannot leave the view a
    // fraction beside it.
    jumpTo(run->isAnimating() ? run->value() : pixels);
    if (position_->pixels() != before) notify(2, position_->pixels() - before);
    // Listeners of the move may have stopped this run or begun another; the end is then not this
    // run's to tell.
    if (run->isAnimating() || driven_.get() != run) return;
    notify(1, 0);
    // Checked again after the end was told. If a listener replaced the run, its `done` has already
    // been called.
    if (driven_.get() == run) retireDriven(true);
  }, this);
  // Started last, because the listener compares driven_ with the run and both must be in place for
  // the first step.
  run->animateTo(pixels, duration, std::move(curve));
}

void ScrollView::beginUserDrag() {
  stopBallistic();
  dragLast_.reset();
  // No samples are collected in a drag told by code: endUserDrag gets its velocity from the
  // caller.
  tracker_.reset();
  dragStart(QPointF());
}

void ScrollView::updateUserDrag(double primaryDelta) {
  const double delta = scrollDeltaFor(position_->userDragUpdated(primaryDelta));
  if (delta != 0) userScrollBy(delta);
}

void ScrollView::endUserDrag(double primaryVelocity) {
  const double along = position_->userDragEnded(primaryVelocity);
  // Ends as dragEnd does: idle first, then a fling if the velocity is enough for one. On a
  // downward list -800 becomes a scroll velocity of +800 before the limits apply.
  position_->setActivity(ScrollActivityKind::idle);
  goBallistic(flingVelocity(scrollDeltaFor(along)));
  if (!ballistic_) notify(1, 0);
}

}  // namespace quorvex::ui
