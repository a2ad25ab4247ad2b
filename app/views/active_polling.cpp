#include "app/views/active_polling.h"

#include "app/common/common_print.h"
#include "app/ui_toolkit/navigator/deferred_push.h"
#include "app/ui_toolkit/ticker.h"

#include <QEvent>
#include <QGuiApplication>

namespace quorvex::views {

namespace {

// The last application state Qt reported. Qt says "inactive" until a window
// is first activated (and offscreen never activates one), so a state that
// was never reported counts as not yet known, which counts as resumed.
struct AppStateTracker {
  std::optional<Qt::ApplicationState> known;
};

AppStateTracker& appStateTracker() {
  static AppStateTracker* tracker = [] {
    auto* t = new AppStateTracker;
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
      if (QGuiApplication::applicationState() == Qt::ApplicationActive) t->known = Qt::ApplicationActive;
      QObject::connect(app, &QGuiApplication::applicationStateChanged, app,
                       [t](Qt::ApplicationState s) { t->known = s; });
    }
    return t;
  }();
  return *tracker;
}

}  // namespace

// Hears the host's show, hide and reparent, and the application's state.
class ActivePolling::Watcher : public QObject {
 public:
  explicit Watcher(ActivePolling& owner) : owner_(owner) {
    if (owner.host_) owner.host_->installEventFilter(this);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
      connect(app, &QGuiApplication::applicationStateChanged, this,
              [this](Qt::ApplicationState s) { owner_.applicationStateChanged(s); });
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != owner_.host_.data()) return false;
    switch (event->type()) {
      case QEvent::Show:
        owner_.shown_ = true;
        owner_.watchPageActivity();
        owner_.dependenciesChanged();
        // As after the first frame: the view has finished showing first.
        scheduler().post(owner_.tasks_.guard([o = &owner_] { o->sync(); }));
        break;
      case QEvent::Hide:
        if (owner_.shown_) {
          owner_.shown_ = false;
          owner_.sync();
        }
        break;
      case QEvent::ParentChange:
        owner_.watchPageActivity();
        owner_.dependenciesChanged();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  ActivePolling& owner_;
};

ActivePolling::ActivePolling(QWidget* host, Options options) : host_(host), options_(std::move(options)) {
  const auto& known = appStateTracker().known;
  resumed_ = !known || *known == Qt::ApplicationActive;
  shown_ = host && host->isVisible();
  watcher_ = std::make_unique<Watcher>(*this);
  watchPageActivity();
  dependenciesChanged();
  // Nothing starts while the view is being made.
  scheduler().post(tasks_.guard([this] { sync(); }));
}

ActivePolling::~ActivePolling() {
  watcher_.reset();
  disposed_ = true;
  resumed_ = false;
  stopPolling();
  life_.reset();
}

bool ActivePolling::canPoll() const {
  if (disposed_ || !host_) return false;
  if (!shown_ || !resumed_ || !active_) return false;
  return !options_.canPollAlso || options_.canPollAlso();
}

void ActivePolling::startPolling() {
  if (!canPoll() || running_) return;
  running_ = true;
  const std::uint64_t g = ++generation_;
  if (options_.delayedFirstPoll) {
    schedulePoll(g);
  } else {
    detach(runPoll(g));
  }
}

void ActivePolling::stopPolling() {
  running_ = false;
  ++generation_;
  cancelTimer();
}

void ActivePolling::restartPolling() {
  stopPolling();
  sync();
}

void ActivePolling::sync() {
  if (canPoll()) {
    startPolling();
  } else {
    stopPolling();
  }
}

void ActivePolling::applicationStateChanged(Qt::ApplicationState state) {
  const bool before = canPoll();
  const bool resumed = state == Qt::ApplicationActive;
  if (resumed != resumed_) {
    resumed_ = resumed;
    sync();
  }
  if (onResumeChange) onResumeChange(before, canPoll());
}

void ActivePolling::dependenciesChanged() {
  if (!host_ || disposed_) return;
  const auto activity = ui::Scope<ui::PageActivity>::maybeOf(host_);
  const bool active = (!activity || activity->active) && ui::TickerMode::enabledAt(host_);
  if (active == active_) return;
  active_ = active;
  sync();
}

void ActivePolling::watchPageActivity() {
  if (!host_) return;
  // Registered once per scope; a reparent may bring another scope.
  ui::Scope<ui::PageActivity>::watch(host_, this, [w = life_.watch(), this] {
    if (w.alive()) dependenciesChanged();
  });
}

bool ActivePolling::isCurrentPoll(std::uint64_t generation) const {
  return canPoll() && running_ && generation == generation_;
}

Task<void> ActivePolling::runPoll(std::uint64_t generation) {
  std::exception_ptr failure;
  try {
    StillCurrent current = [w = life_.watch(), this, generation] { return w.alive() && isCurrentPoll(generation); };
    // The fetch is bound to this scope too: when the view goes it never
    // resumes, whatever it awaits (a hook, not a member: so bound by hand).
    Task<void> poll = tasks_.start([&] { return options_.poll(std::move(current)); });
    co_await poll;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure && !isCancellation(failure)) {
    try {
      logWarning(options_.stateName + " poll error: " + compactError(failure));
    } catch (...) {
      // The schedule goes on even when the log cannot take the line.
    }
  }
  if (isCurrentPoll(generation)) schedulePoll(generation);
}

void ActivePolling::schedulePoll(std::uint64_t generation) {
  cancelTimer();
  const Duration wait = options_.pollInterval ? options_.pollInterval() : Duration(0);
  auto id = std::make_shared<Scheduler::TimerId>(0);
  *id = scheduler().startTimer(wait, tasks_.guard([this, id, generation] {
    if (timer_ == *id) timer_.reset();
    // A callback that was already on its way when the schedule was stopped
    // (and perhaps started again) finds an old generation.
    if (isCurrentPoll(generation)) detach(runPoll(generation));
  }));
  timer_ = *id;
}

void ActivePolling::cancelTimer() {
  if (!timer_) return;
  scheduler().cancelTimer(*timer_);
  timer_.reset();
}

// --- tick builder ---------------------------------------------------------------

TickBuilder::TickBuilder(Duration interval, Builder builder, QWidget* parent)
    : ValueRebuildView(parent),
      interval_(interval),
      builder_(std::move(builder)),
      polling_(this, {.stateName = "_TickBuilderState",
                      .poll =
                          [this](const ActivePolling::StillCurrent&) {
                            show(++tick_);
                            return Task<void>::done();
                          },
                      .pollInterval = [this] { return interval_; },
                      .delayedFirstPoll = true}) {
  polling_.onResumeChange = [this](bool before, bool after) {
    // Back from the background: a relative time must not wait an interval.
    if (!before && after) show(++tick_);
  };
  show(tick_);
}

void TickBuilder::setBuilder(Builder builder) { builder_ = std::move(builder); }

QWidget* TickBuilder::build(const int& tick) { return builder_ ? builder_(this, tick) : nullptr; }

}  // namespace quorvex::views
