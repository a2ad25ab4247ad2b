#include "app/ui_toolkit/navigator/deferred_push.h"

#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/navigator/page_transition.h"
#include "app/ui_toolkit/ticker.h"

#include <algorithm>

namespace quorvex::ui {

void ArrivalHoldToken::release() {
  if (released_) return;
  released_ = true;
  auto fns = std::move(onRelease_);
  onRelease_.clear();
  for (auto& fn : fns) fn();
}

DeferredPush::DeferredPush(Route& route) : route_(route) {}

void DeferredPush::capture(AnimationController& controller) {
  controller_ = &controller;
  QPointer<Route> guard(&route_);
  controller.ticker().setElapsedFilter([this, guard](Duration e) {
    if (!guard) return e;
    if (e == Duration{0}) {
      offset_ = frameIntervalOf(route_.navigator());
    } else if (lastElapsed_ && *lastElapsed_ >= e) {
      offset_ = Duration{0};  // time went back: a fresh start of another run
    }
    lastElapsed_ = e;
    return e + offset_;
  });
}

void DeferredPush::didPush(const std::function<void()>& basePush) {
  // A route is no child of its navigator: its tickers are off when the
  // navigator's subtree has them off.
  if (!controller_ || controller_->ticker().silent() || !TickerMode::enabledAt(route_.navigator())) {
    basePush();
    return;
  }
  controller_->ticker().setMuted(true);
  takesHolds_ = true;
  deferring_ = true;
  holds_.clear();
  navigator_ = route_.navigator();
  if (route_.scope()) {
    // No meta-object of its own: find it by its C++ type.
    for (QWidget* w : route_.scope()->findChildren<QWidget*>()) {
      if (auto* hold = dynamic_cast<ArrivalHold*>(w)) hold->registerOnce();
    }
  }
  basePush();
  QPointer<Route> guard(&route_);
  FrameScheduler::instance().addPostFrameCallback(
      [this, guard](Duration) {
        if (guard) afterFirstFrame();
      },
      &route_);
}

void DeferredPush::addHold(const std::shared_ptr<ArrivalHoldToken>& hold) {
  if (!takesHolds_ || !hold) return;
  holds_.push_back(hold);
}

void DeferredPush::afterFirstFrame() {
  takesHolds_ = false;
  const auto pending = [this] {
    return std::any_of(holds_.begin(), holds_.end(), [](const auto& h) { return !h->released(); });
  };
  if (!pending()) {
    startMotion();
    return;
  }
  QPointer<Route> guard(&route_);
  for (const auto& h : holds_) {
    if (h->released()) continue;
    h->onRelease_.push_back([this, guard, pending] {
      if (guard && deferring_ && !pending()) startMotion();
    });
  }
  timer_ = FrameScheduler::instance().startTimer(
      kArrivalHoldLimit,
      [this, guard] {
        timer_ = 0;
        if (guard && deferring_) startMotion();
      },
      &route_);
}

void DeferredPush::startMotion() {
  if (!deferring_) return;
  deferring_ = false;
  if (timer_) FrameScheduler::instance().cancelTimer(timer_);
  timer_ = 0;
  holds_.clear();
  // The navigator went during the wait: nothing is left to move.
  if (!navigator_ || !controller_) return;
  // Tickers turned off there during the wait keep the motion still until
  // they are on again: a ticker of the navigator's own hears of that (the
  // route's is no child of the navigator, so the switch passes it by).
  if (!TickerMode::enabledAt(navigator_)) {
    resume_ = std::make_unique<Ticker>([this](Duration) { resumeMotion(); }, navigator_.data());
    resume_->start();
    return;
  }
  controller_->ticker().setMuted(false);
}

void DeferredPush::resumeMotion() {
  // Stopped, not dropped: this runs inside its own tick.
  if (resume_) resume_->stop();
  if (!navigator_ || !controller_ || !TickerMode::enabledAt(navigator_)) return;
  controller_->ticker().setMuted(false);
}

std::vector<Route*> routesCarrying(const QWidget* context) {
  std::vector<Route*> out;
  Route* r = Route::of(context);
  while (r) {
    out.push_back(r);
    Navigator* nav = r->navigator();
    if (!nav || !nav->carriesOuterRoute()) break;
    r = Route::of(nav);
  }
  return out;
}

// ---- ArrivalHold ----

ArrivalHold::ArrivalHold(QWidget* parent, bool ready) : SingleChildView(parent), ready_(ready) {}

ArrivalHold::~ArrivalHold() { releaseHold(); }

void ArrivalHold::setReady(bool ready) {
  ready_ = ready;
  if (ready) releaseHold();
}

void ArrivalHold::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  registerOnce();
}

void ArrivalHold::registerOnce() {
  if (seen_) return;
  if (ready_) {
    seen_ = true;
    return;
  }
  std::vector<DeferredPush*> takers;
  for (Route* r : routesCarrying(this)) {
    if (DeferredPush* d = r->deferredPush(); d && d->takesHolds()) takers.push_back(d);
  }
  // Pages are built before their route's push starts taking holds; the
  // push offers itself to them then (and to holds shown in its first frame).
  if (takers.empty()) return;
  seen_ = true;
  hold_ = std::make_shared<ArrivalHoldToken>();
  for (DeferredPush* d : takers) d->addHold(hold_);
}

void ArrivalHold::releaseHold() {
  if (hold_) hold_->release();
}

// ---- PageActivityScope ----

PageActivityScope::PageActivityScope(QWidget* host, bool active)
    : Scope<PageActivity>(host, std::make_shared<const PageActivity>(PageActivity{active})) {}

void PageActivityScope::setActive(bool active) {
  if (value()->active == active) return;
  setValue(std::make_shared<const PageActivity>(PageActivity{active}));
}

bool PageActivityScope::isActiveOf(QWidget* context) {
  const auto v = Scope<PageActivity>::of(context);
  return v ? v->active : true;
}

}  // namespace quorvex::ui
