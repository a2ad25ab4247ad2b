/*
 * Keeps a widget as large as its navigator's page content and moves that size along with route
 * transitions. ContentBoundary measures a page and reports the result to the RouteSizes it finds
 * through the navigator. RouteSizes keeps one size per route and boils them down to a single
 * value: the settled route's size, or an interpolation driven by a moving route's animation. Its
 * listeners make NavigatorResizable ask for a new layout, and measure() then reads the value. The
 * route callbacks decide when to settle and when to interpolate, so they must arrive before a
 * route is destroyed.
 */
#include "app/ui_toolkit/navigator/navigator_resizable.h"

#include "app/ui_toolkit/frame_scheduler.h"

#include <QEvent>

#include <cmath>

namespace quorvex::ui {
namespace {

bool finiteSize(const std::optional<QSizeF>& s) {
  return s && std::isfinite(s->width()) && std::isfinite(s->height());
}

const QSizeF kInfiniteSize(BoxConstraints::kInfinity, BoxConstraints::kInfinity);

}  // namespace

// One running size transition. Both ends are functions, so an end that looks up a route's size
// picks up a measurement that arrives mid-transition, while an end that captured a size stays
// fixed.
struct RouteSizes::Evaluation {
  std::function<std::optional<QSizeF>()> begin;
  std::function<std::optional<QSizeF>()> end;
  QPointer<Route> driver;
  int listener = 0;

  double progress() const {
    if (!driver) return 0.0;
    // An offstage route is laid out but hidden, so its animation must not move the visible size
    // yet.
    return driver->offstage() ? 0.0 : driver->animation().value();
  }
  std::optional<QSizeF> at() const {
    const auto b = begin();
    if (!finiteSize(b)) return std::nullopt;
    const auto e = end();
    if (!finiteSize(e)) return std::nullopt;
    const double t = progress();
    return QSizeF(b->width() + (e->width() - b->width()) * t, b->height() + (e->height() - b->height()) * t);
  }
};

// Solves current = start * (1 - x) + end * x for end. With start 100, current 175 and x 0.75 it
// gives (175 - 25) / 0.75 = 200. At x = 0 no end can be derived, so current is returned instead of
// dividing by zero.
QSizeF lerpEndSize(QSizeF start, QSizeF current, double x) {
  if (!(x > 0.0)) return current;
  return QSizeF((current.width() - start.width() * (1.0 - x)) / x, (current.height() - start.height() * (1.0 - x)) / x);
}

RouteSizes::~RouteSizes() {
  if (animated_ && animated_->driver) animated_->driver->animation().removeListener(animated_->listener);
  for (auto& [route, id] : statusWatches_) {
    if (route) route->animation().removeStatusListener(id);
  }
}

std::optional<QSizeF> RouteSizes::sizeOf(Route* route) const {
  const auto it = sizes_.find(route);
  if (it == sizes_.end()) return std::nullopt;
  return it->second;
}

// While a needed size is still unmeasured, the last finite value is held so the widget does not
// jump. The result is infinite until a first finite size has been seen.
QSizeF RouteSizes::value() const {
  const std::optional<QSizeF> v = animated_ ? animated_->at() : sizeOf(settled_);
  if (finiteSize(v)) {
    lastFinite_ = *v;
    return *v;
  }
  return lastFinite_.value_or(kInfiniteSize);
}

void RouteSizes::interpolate(std::shared_ptr<Evaluation> evaluation) {
  // The listener id belongs to the old driver's animation, so it has to be removed before the
  // evaluation is replaced.
  if (animated_ && animated_->driver) animated_->driver->animation().removeListener(animated_->listener);
  animated_ = std::move(evaluation);
  if (animated_ && animated_->driver)
    animated_->listener = animated_->driver->animation().addListener([this] { notifyListeners(); });
  notifyListeners();
}

void RouteSizes::settle(Route* route) {
  // Read before the evaluation is dropped, so that listeners hear about it when settling changes
  // the size.
  const QSizeF before = value();
  if (animated_ && animated_->driver) animated_->driver->animation().removeListener(animated_->listener);
  animated_.reset();
  settled_ = route;
  if (value() != before) notifyListeners();
}

void RouteSizes::watchStatus(Route* route, std::function<bool(AnimationStatus)> onStatus) {
  // The listener needs its own id to unregister, but the id exists only once registration returns;
  // the shared int carries it into the closure. The watch ends when onStatus returns true.
  auto id = std::make_shared<int>(0);
  QPointer<Route> guard(route);
  *id = route->animation().addStatusListener(
      [this, guard, id, onStatus](AnimationStatus s) {
        if (!onStatus(s) || !guard) return;
        guard->animation().removeStatusListener(*id);
        for (auto it = statusWatches_.begin(); it != statusWatches_.end(); ++it) {
          if (it->second == *id && it->first == guard) {
            statusWatches_.erase(it);
            break;
          }
        }
      },
      route);
  statusWatches_.emplace_back(guard, *id);
}

void RouteSizes::didInstall(Route* route) {
  sizes_[route] = kInfiniteSize;
  installed_.emplace_back(route);
}

void RouteSizes::didAdd(Route* route) {
  if (route->isCurrent()) settle(route);
}

void RouteSizes::didPush(Route* route) {
  if (route->animation().isCompleted()) {
    settle(route);
    return;
  }
  // The start is frozen at what is visible now, even in the middle of another transition. From 200
  // towards a page of 400, progress 0.25 gives 250.
  const QSizeF shown = value();
  auto e = std::make_shared<Evaluation>();
  e->begin = [shown] { return std::optional<QSizeF>(shown); };
  e->end = [this, route] { return sizeOf(route); };
  e->driver = route;
  interpolate(e);
  QPointer<Route> guard(route);
  watchStatus(route, [this, guard](AnimationStatus s) {
    if (s == AnimationStatus::completed && guard && !guard->offstage()) {
      if (guard->isCurrent()) settle(guard);
      return true;
    }
    // A push that runs back to dismissed ends the watch without settling on this route.
    return s == AnimationStatus::dismissed;
  });
}

void RouteSizes::uncover(Route* route, Route* next) {
  if (next && next == dragRoute_) return;  // the drag already drives the size
  if (!route->isCurrent()) return;
  if (next && !next->animation().isDismissed()) {
    const double v = next->animation().value();
    const QSizeF shown = value();
    auto e = std::make_shared<Evaluation>();
    e->begin = [this, route] { return sizeOf(route); };
    // The animation may already be part way when the pop starts. The end is extrapolated so that
    // progress v yields exactly the size shown now, and the value then runs to the lower route's
    // size as progress falls to 0.
    e->end = [this, route, shown, v]() -> std::optional<QSizeF> {
      if (v == 1.0) return shown;
      const auto start = sizeOf(route);
      if (!finiteSize(start)) return std::nullopt;
      return lerpEndSize(*start, shown, v);
    };
    e->driver = next;
    interpolate(e);
    QPointer<Route> below(route);
    watchStatus(next, [this, below](AnimationStatus s) {
      if (s != AnimationStatus::dismissed) return false;
      // Another route may have become current while this one was leaving; settling then would show
      // the wrong size.
      if (below && below->isCurrent()) settle(below);
      return true;
    });
    return;
  }
  settle(route);
}

void RouteSizes::didReplace(Route* route, Route* old) {
  if (old == settled_) settle(route);
}

void RouteSizes::didChangeNext(Route* route, Route* next) {
  const auto it = next_.find(route);
  if (!next && it != next_.end() && it->second && route->isCurrent()) {
    Route* picked = nullptr;
    // Follows the recorded chain upwards and keeps the last route running in reverse, so the
    // topmost leaving route drives the size when several are stacked. With none in reverse,
    // uncover() settles at once.
    for (Route* r = it->second; r;) {
      if (r->animation().status() == AnimationStatus::reverse) picked = r;
      const auto n = next_.find(r);
      r = n == next_.end() ? nullptr : n->second;
    }
    next_[route] = nullptr;
    uncover(route, picked);
    return;
  }
  next_[route] = next;
}

// Route pointers serve as keys and as values in these maps, so both uses are cleared before the
// pointer dangles.
void RouteSizes::didDispose(Route* route) {
  sizes_.erase(route);
  previous_.erase(route);
  next_.erase(route);
  for (auto& [r, n] : next_) {
    if (n == route) n = nullptr;
  }
  for (auto& [r, p] : previous_) {
    if (p == route) p = nullptr;
  }
  if (dragRoute_ == route) {
    dragRoute_ = nullptr;
    dragEvaluation_.reset();
  }
  if (settled_ == route) settled_ = nullptr;
  if (animated_ && animated_->driver == route) {
    route->animation().removeListener(animated_->listener);
    // Without a driver, progress reads 0: an uncovering or drag evaluation rests at the lower
    // route's size, while a push whose end is gone holds the last finite size.
    animated_->driver = nullptr;
  }
}

void RouteSizes::didStartDragBack(Route* route) {
  const auto p = previous_.find(route);
  if (p == previous_.end() || !p->second) return;
  Route* below = p->second;
  const QSizeF shown = value();
  auto e = std::make_shared<Evaluation>();
  e->begin = [this, below] { return sizeOf(below); };
  // The drag starts from the size shown and shrinks progress towards 0. With 200 below and 400
  // shown, progress 0.5 gives 300.
  e->end = [shown] { return std::optional<QSizeF>(shown); };
  e->driver = route;
  interpolate(e);
  dragEvaluation_ = e;
  dragRoute_ = route;
}

void RouteSizes::didEndDragBack(Route* route) {
  if (!dragRoute_ || dragRoute_ != route) return;
  const auto evaluation = dragEvaluation_;
  dragRoute_ = nullptr;
  dragEvaluation_.reset();
  // A different evaluation, or a settled size, has taken over since the drag began and must not be
  // overwritten.
  if (animated_ != evaluation) return;
  for (const auto& r : installed_) {
    if (r && r->isCurrent()) {
      settle(r);
      return;
    }
  }
  settle(nullptr);
}

void RouteSizes::didChangeContentSize(Route* route, QSizeF size) {
  const QSizeF before = value();
  sizes_[route] = size;
  // A covered route's new size is stored silently, as it does not affect the current value.
  if (value() != before) notifyListeners();
}

RouteSizes* routeSizesOf(const QWidget* context) {
  const auto ref = RouteSizesScope::maybeOf(context);
  return ref ? ref->sizes : nullptr;
}

// ---- NavigatorResizable ----

NavigatorResizable::NavigatorResizable(Navigator* navigator, QWidget* parent)
    : View(parent), sizes_(std::make_unique<RouteSizes>()), navigator_(navigator) {
  new RouteSizesScope(this, std::make_shared<const RouteSizesRef>(RouteSizesRef{sizes_.get()}));
  navigator_->setParent(this);
  navigator_->show();
  listener_ = sizes_->addListener([this] {
    // Not in the middle of a frame's layout: in the next frame then.
    if (FrameScheduler::instance().schedulerPhase() == SchedulerPhase::persistentCallbacks) {
      QPointer<NavigatorResizable> guard(this);
      FrameScheduler::instance().addPostFrameCallback([guard](Duration) {
        if (guard) guard->updateGeometry();
      });
      return;
    }
    updateGeometry();
  });
}

// Left to the base class, the navigator would be deleted as a child after sizes_ is already gone.
NavigatorResizable::~NavigatorResizable() {
  // The routes tell the sizes of their end: they go first.
  delete navigator_;
  sizes_->removeListener(listener_);
}

// An infinite value, before anything is measured, is left to the constraints to bound.
QSizeF NavigatorResizable::measure(const BoxConstraints& constraints) const {
  return constraints.sane().constrain(sizes_->value());
}

void NavigatorResizable::layoutChildren() { navigator_->setGeometry(rect()); }

// ---- ContentBoundary ----

ContentBoundary::ContentBoundary(Route* route, QWidget* child) : route_(route), child_(child) {
  if (child) {
    child->setParent(this);
    child->show();
  }
}

void ContentBoundary::resizeEvent(QResizeEvent*) { report(); }

bool ContentBoundary::event(QEvent* event) {
  // A child's new size hint arrives as a layout request here.
  if (event->type() == QEvent::LayoutRequest) report();
  return QWidget::event(event);
}

void ContentBoundary::report() {
  if (!child_) return;
  // Loose constraints let the page come out smaller than this widget; that natural size, not the
  // widget's own, is what gets reported.
  const QSizeF natural = measureWidget(child_, BoxConstraints::loose(QSizeF(size())));
  child_->setGeometry(QRect(QPoint(0, 0), natural.toSize()));
  // A route not yet in a navigator still gets its child placed, but there is nowhere to report to.
  if (!route_ || !route_->navigator()) return;
  if (RouteSizes* sizes = routeSizesOf(route_->navigator())) sizes->didChangeContentSize(route_, natural);
}

}  // namespace quorvex::ui
