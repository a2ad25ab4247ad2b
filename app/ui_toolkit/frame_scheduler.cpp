#include "app/ui_toolkit/frame_scheduler.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quorvex::ui {

// ---- WindowFrameClock ----

WindowFrameClock::WindowFrameClock() : elapsed_(new QElapsedTimer), fallback_(new QTimer(this)), pace_(new QTimer(this)) {
  elapsed_->start();
  for (QTimer* t : {fallback_, pace_}) {
    t->setSingleShot(true);
    t->setTimerType(Qt::PreciseTimer);
  }
  QObject::connect(fallback_, &QTimer::timeout, this, [this] { fire(); });
  // The wait is the frame's pace already; the window's own request would
  // add its delay on top.
  QObject::connect(pace_, &QTimer::timeout, this, [this] { fire(); });
}

WindowFrameClock::~WindowFrameClock() {
  if (window_) window_->removeEventFilter(this);
  delete elapsed_;
}

void WindowFrameClock::attachWindow(QWindow* window) {
  if (window_) {
    window_->removeEventFilter(this);
    QObject::disconnect(window_, &QObject::destroyed, this, nullptr);
  }
  if (widget_) widget_->removeEventFilter(this);
  widget_ = nullptr;
  window_ = window;
  windowAsked_ = false;
  if (window_) {
    window_->installEventFilter(this);
    QObject::connect(window_, &QObject::destroyed, this, [this] { redeliver(); });
    // The widget the window shows: its repaints come as update requests of
    // its own, posted when something changed outside a frame (a resize).
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowHandle() == window_) {
          widget_ = w;
          widget_->installEventFilter(this);
          break;
        }
      }
    }
  }
}

// A window that goes away before it answers the update request never
// answers it: the frame is asked again of another window or the timer, else
// no frame would ever come again.
void WindowFrameClock::redeliver() {
  if (!requested_) return;
  QMetaObject::invokeMethod(this, [this] { deliver(); }, Qt::QueuedConnection);
}

// The display's frame interval (60 Hz when the screen does not say).
Duration WindowFrameClock::frameInterval() {
  double hz = 60.0;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const double rate = screen->refreshRate();
    if (std::isfinite(rate) && rate >= 10.0 && rate <= 1000.0) hz = rate;
  }
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(1.0 / hz));
}

void WindowFrameClock::requestFrame() {
  if (requested_) return;
  requested_ = true;
  // A window answers an update request within a few milliseconds, not at
  // the display's pace: a frame asked for sooner than one interval after
  // the last comes when the interval is over.
  if (fired_) {
    const Duration early = frameInterval() - (now() - lastFire_);
    if (early > Duration{0}) {
      pace_->start(static_cast<int>(std::lround(std::chrono::duration<double, std::milli>(early).count())));
      return;
    }
  }
  deliver();
}

void WindowFrameClock::requestFrameUnpaced() {
  requested_ = true;
  pace_->stop();
  deliver(false);
}

void WindowFrameClock::deliver(bool paced) {
  if (!requested_) return;
  if (!window_ || !window_->isExposed()) {
    // Follow the first shown top-level window of the app.
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
      if (w->isExposed() && w->type() != Qt::ToolTip && w->type() != Qt::Popup) {
        attachWindow(w);
        break;
      }
    }
  }
  if (window_ && window_->isExposed()) {
    windowAsked_ = true;
    window_->requestUpdate();
    return;
  }
  // No window to follow: a timer at the display's rate.
  const Duration wait = !paced ? Duration{0} : fired_ ? frameInterval() - (now() - lastFire_) : frameInterval();
  fallback_->start(std::max(0, static_cast<int>(std::lround(std::chrono::duration<double, std::milli>(wait).count()))));
}

bool WindowFrameClock::eventFilter(QObject* watched, QEvent* event) {
  // Tick on the window's update request; the ticks mark what they change
  // dirty and the backing store paints just that. The request itself is
  // ours: a widget window answers one by repainting the whole window, so it
  // goes no further.
  if (watched == window_ && event->type() == QEvent::UpdateRequest) {
    const bool asked = std::exchange(windowAsked_, false);
    if (requested_ && !pace_->isActive()) {
      fire();
      return true;
    }
    // Asked for a frame that a repaint since has ticked already.
    if (asked) return true;
  }
  // The window is about to repaint for a change outside a frame (a resize
  // step) while a frame is wanted and most of an interval has gone: the
  // frame ticks first and the one repaint shows both, where the frame would
  // otherwise repaint the window again a few milliseconds later.
  if (watched == widget_ && event->type() == QEvent::UpdateRequest && requested_ &&
      (!fired_ || now() - lastFire_ >= frameInterval() / 2))
    fire();
  if (watched == window_ && requested_ &&
      (event->type() == QEvent::Hide || event->type() == QEvent::Close ||
       (event->type() == QEvent::Expose && !window_->isExposed())))
    redeliver();
  return false;
}

void WindowFrameClock::fire() {
  if (!requested_) return;
  requested_ = false;
  fallback_->stop();
  pace_->stop();
  fired_ = true;
  lastFire_ = now();
  if (scheduler_) scheduler_->handleFrame(lastFire_);
}

Duration WindowFrameClock::now() const { return std::chrono::duration_cast<Duration>(std::chrono::nanoseconds(elapsed_->nsecsElapsed())); }

int WindowFrameClock::startTimer(Duration delay, std::function<void()> fn) {
  const int id = nextTimer_++;
  auto* timer = new QTimer(this);
  timer->setSingleShot(true);
  timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer, &QTimer::timeout, this, [this, id, fn = std::move(fn)] {
    const auto it = timers_.find(id);
    if (it == timers_.end()) return;
    it->second->deleteLater();
    timers_.erase(it);
    fn();
  });
  timers_[id] = timer;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(delay).count();
  timer->start(static_cast<int>(std::clamp<long long>(ms, 0, 24LL * 3600 * 1000)));
  return id;
}

void WindowFrameClock::cancelTimer(int id) {
  const auto it = timers_.find(id);
  if (it == timers_.end()) return;
  it->second->deleteLater();
  timers_.erase(it);
}

// ---- FrameScheduler ----

FrameScheduler& FrameScheduler::instance() {
  static FrameScheduler* scheduler = new FrameScheduler(std::make_unique<WindowFrameClock>());
  return *scheduler;
}

FrameScheduler::FrameScheduler(std::unique_ptr<FrameClock> clock) : clock_(std::move(clock)) {
  clock_->scheduler_ = this;
}

FrameScheduler::~FrameScheduler() = default;

std::unique_ptr<FrameClock> FrameScheduler::setClock(std::unique_ptr<FrameClock> clock) {
  std::unique_ptr<FrameClock> previous = std::move(clock_);
  if (previous) previous->scheduler_ = nullptr;
  clock_ = std::move(clock);
  clock_->scheduler_ = this;
  if (frameScheduled_) {
    frameScheduled_ = false;
    scheduleFrame();
  }
  return previous;
}

int FrameScheduler::scheduleFrameCallback(FrameCallback callback, QObject* guard, bool loop) {
  const int id = nextId_++;
  transient_[id] = Entry{std::move(callback), guard, guard != nullptr, loop};
  scheduleFrame();
  return id;
}

int FrameScheduler::finiteCallbackCount() const {
  return static_cast<int>(
      std::count_if(transient_.begin(), transient_.end(), [](const auto& e) { return !e.second.loop; }));
}

void FrameScheduler::cancelFrameCallbackWithId(int id) {
  transient_.erase(id);
  running_.erase(id);
}

int FrameScheduler::addPersistentFrameCallback(FrameCallback callback, QObject* guard) {
  const int id = nextId_++;
  persistent_[id] = Entry{std::move(callback), guard, guard != nullptr};
  return id;
}

void FrameScheduler::removePersistentFrameCallback(int id) { persistent_.erase(id); }

int FrameScheduler::addPostFrameCallback(FrameCallback callback, QObject* guard) {
  const int id = nextId_++;
  postFrame_[id] = Entry{std::move(callback), guard, guard != nullptr};
  scheduleFrame();
  return id;
}

void FrameScheduler::cancelPostFrameCallback(int id) {
  postFrame_.erase(id);
  runningPost_.erase(id);
}

template <class List>
void FrameScheduler::runEach(List& list, Duration timeStamp) {
  while (!list.empty()) {
    auto first = list.begin();
    Entry entry = std::move(first->second);
    list.erase(first);
    if (entry.alive()) entry.callback(timeStamp);
  }
}

void FrameScheduler::whenNothingAnimates(std::function<void()> done, QObject* guard) {
  if (transient_.empty() && phase_ == SchedulerPhase::idle) {
    done();
    return;
  }
  idleWaiters_.push_back(Entry{[done = std::move(done)](Duration) { done(); }, guard, guard != nullptr});
  scheduleFrame();
}

void FrameScheduler::whenOnlyLoopsAnimate(std::function<void()> done, QObject* guard) {
  if (finiteCallbackCount() == 0 && phase_ == SchedulerPhase::idle) {
    done();
    return;
  }
  loopWaiters_.push_back(Entry{[done = std::move(done)](Duration) { done(); }, guard, guard != nullptr});
  scheduleFrame();
}

int FrameScheduler::startTimer(Duration delay, std::function<void()> fn, QObject* guard) {
  if (!guard) return clock_->startTimer(delay, std::move(fn));
  return clock_->startTimer(delay, [g = QPointer<QObject>(guard), fn = std::move(fn)] {
    if (g) fn();
  });
}

void FrameScheduler::scheduleFrame() {
  if (frameScheduled_) return;
  frameScheduled_ = true;
  clock_->requestFrame();
}

void FrameScheduler::scheduleFrameUnpaced() {
  frameScheduled_ = true;
  clock_->requestFrameUnpaced();
}

void FrameScheduler::handleFrame(Duration timeStamp) {
  frameScheduled_ = false;
  lastFrame_ = timeStamp;
  ++frames_;

  phase_ = SchedulerPhase::transientCallbacks;
  // Callbacks scheduled from now on belong to the next frame.
  running_.swap(transient_);
  runEach(running_, timeStamp);

  phase_ = SchedulerPhase::persistentCallbacks;
  // Copy the ids: a callback may add or remove persistent callbacks.
  std::vector<int> ids;
  ids.reserve(persistent_.size());
  for (const auto& [id, entry] : persistent_) ids.push_back(id);
  for (int id : ids) {
    const auto it = persistent_.find(id);
    if (it == persistent_.end()) continue;
    if (!it->second.alive()) {
      persistent_.erase(it);
      continue;
    }
    FrameCallback cb = it->second.callback;
    cb(timeStamp);
  }

  phase_ = SchedulerPhase::postFrameCallbacks;
  // Post-frame callbacks added while these run wait for the next frame.
  runningPost_.swap(postFrame_);
  runEach(runningPost_, timeStamp);

  phase_ = SchedulerPhase::idle;
  if (transient_.empty() && !idleWaiters_.empty()) {
    std::vector<Entry> waiters;
    waiters.swap(idleWaiters_);
    for (auto& entry : waiters) {
      if (entry.alive()) entry.callback(timeStamp);
    }
  } else if (!idleWaiters_.empty()) {
    scheduleFrame();
  }
  if (!loopWaiters_.empty() && finiteCallbackCount() == 0) {
    std::vector<Entry> waiters;
    waiters.swap(loopWaiters_);
    for (auto& entry : waiters) {
      if (entry.alive()) entry.callback(timeStamp);
    }
  } else if (!loopWaiters_.empty()) {
    scheduleFrame();
  }
}

// ---- VirtualFrameClock ----

int VirtualFrameClock::startTimer(Duration delay, std::function<void()> fn) {
  const int id = nextTimer_++;
  timers_[id] = Timer{now_ + std::max(delay, Duration{0}), id, std::move(fn)};
  return id;
}

void VirtualFrameClock::advance(Duration dt) {
  const Duration target = now_ + std::max(dt, Duration{0});
  while (true) {
    // The earliest due timer, ties in start order.
    auto next = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      if (it->second.due > target) continue;
      if (next == timers_.end() || it->second.due < next->second.due) next = it;
    }
    if (next == timers_.end()) break;
    now_ = std::max(now_, next->second.due);
    auto fn = std::move(next->second.fn);
    timers_.erase(next);
    fn();
  }
  now_ = target;
}

void VirtualFrameClock::requestFrameUnpaced() {
  requested_ = true;
  startTimer(Duration{0}, [this] {
    if (!requested_ || !scheduler_) return;
    requested_ = false;
    scheduler_->handleFrame(now_);
  });
}

bool VirtualFrameClock::pump(Duration dt) {
  advance(dt);
  if (!requested_ || !scheduler_) return false;
  requested_ = false;
  scheduler_->handleFrame(now_);
  return true;
}

void VirtualFrameClock::pumpFor(Duration total, Duration interval) {
  const Duration end = now_ + total;
  while (now_ + interval < end) pump(interval);
  pump(end - now_);
}

int VirtualFrameClock::pumpUntilIdle(Duration interval, Duration limit) {
  int frames = 0;
  const Duration end = now_ + limit;
  while ((requested_ || !timers_.empty()) && now_ < end) {
    if (pump(interval)) ++frames;
  }
  return frames;
}

ScopedVirtualClock::ScopedVirtualClock() {
  auto clock = std::make_unique<VirtualFrameClock>();
  clock_ = clock.get();
  previous_ = FrameScheduler::instance().setClock(std::move(clock));
}

ScopedVirtualClock::~ScopedVirtualClock() { FrameScheduler::instance().setClock(std::move(previous_)); }

}  // namespace quorvex::ui
