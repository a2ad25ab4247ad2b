#include "app/common/scheduler.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <cassert>
#include <deque>
#include <mutex>
#include <unordered_map>

namespace quorvex {

namespace {
Scheduler* currentScheduler = nullptr;
}  // namespace

Scheduler& scheduler() {
  if (currentScheduler) return *currentScheduler;
  // Never destroyed: destructors that run at exit (a process-wide service
  // dropping a completer) still reach it, and find the application gone.
  static QtScheduler* instance = new QtScheduler;
  return *instance;
}

bool LoopPoster::post(std::function<void()> job) const {
  if (!state_) return false;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->target) {
      state_->target->postFromAnyThread(std::move(job));
      return true;
    }
  }
  // Dropped outside the lock: the job's destructor may post itself.
  job = nullptr;
  return false;
}

Scheduler::Scheduler() : posterState_(std::make_shared<LoopPoster::State>()) { posterState_->target = this; }

Scheduler::~Scheduler() { closePosters(); }

void Scheduler::closePosters() {
  std::lock_guard lock(posterState_->mutex);
  posterState_->target = nullptr;
}

ScopedScheduler::ScopedScheduler(Scheduler& s) : previous_(currentScheduler) { currentScheduler = &s; }
ScopedScheduler::~ScopedScheduler() { currentScheduler = previous_; }

// ---- Qt event loop --------------------------------------------------------

struct QtScheduler::Impl {
  QObject context;
  QElapsedTimer clock;
  TimerId nextId = 1;
  std::unordered_map<TimerId, QTimer*> timers;
  // Posted jobs wait here, and Qt's queue carries one marker per job. Qt
  // deletes what its own queue holds when the application goes, with that
  // queue locked: a job destroyed there (a frame whose clean-up cancels a
  // timer, which posts) would wait on the lock for ever.
  std::mutex jobsMutex;
  std::deque<Job> jobs;
  // Jobs that must run even when the loop does not turn again.
  std::vector<Job> settling;

  void enqueue(Job job) {
    {
      std::lock_guard lock(jobsMutex);
      jobs.push_back(std::move(job));
    }
    QMetaObject::invokeMethod(&context, [this] { runNext(); }, Qt::QueuedConnection);
  }
  void runNext() {
    Job job;
    {
      std::lock_guard lock(jobsMutex);
      if (jobs.empty()) return;
      job = std::move(jobs.front());
      jobs.pop_front();
    }
    job();
  }
  // True when there was something to settle.
  bool runSettling() {
    std::vector<Job> due;
    {
      std::lock_guard lock(jobsMutex);
      due.swap(settling);
    }
    for (auto& job : due) job();
    return !due.empty();
  }
  // At the application's end: what must run runs, the rest is dropped here,
  // where its destructors may still post.
  void end() {
    for (;;) {
      const bool settled = runSettling();
      std::deque<Job> dropped;
      {
        std::lock_guard lock(jobsMutex);
        dropped.swap(jobs);
      }
      if (!settled && dropped.empty()) return;
    }
  }
};

namespace {
QtScheduler* endingScheduler = nullptr;  // the one the application's end settles
}  // namespace

QtScheduler::QtScheduler() : impl_(std::make_unique<Impl>()) {
  impl_->clock.start();
  // Jobs run on the loop thread, whichever thread first asked for the scheduler.
  if (auto* app = QCoreApplication::instance()) impl_->context.moveToThread(app->thread());
  endingScheduler = this;
  static std::once_flag atEnd;
  std::call_once(atEnd, [] {
    qAddPostRoutine([] {
      if (endingScheduler) endingScheduler->impl_->end();
    });
  });
}

QtScheduler::~QtScheduler() {
  closePosters();
  if (endingScheduler == this) endingScheduler = nullptr;
  for (auto& [id, timer] : impl_->timers) delete timer;
}

// Once the application is going nothing runs posted jobs: they are dropped.
void QtScheduler::post(Job job) {
  if (QCoreApplication::closingDown()) return;
  impl_->enqueue(std::move(job));
}

void QtScheduler::postFromAnyThread(Job job) {
  if (QCoreApplication::closingDown()) return;
  // The queue is locked and queued invocation is thread-safe; the job runs
  // on the context's thread.
  impl_->enqueue(std::move(job));
}

void QtScheduler::settleFromAnyThread(Job job) {
  if (QCoreApplication::closingDown()) {
    // No loop turns any more: what is left is settled in place.
    job();
    return;
  }
  {
    std::lock_guard lock(impl_->jobsMutex);
    impl_->settling.push_back(std::move(job));
  }
  impl_->enqueue([impl = impl_.get()] { impl->runSettling(); });
}

Scheduler::TimerId QtScheduler::startTimer(Duration delay, Job job) {
  const TimerId id = impl_->nextId++;
  auto* timer = new QTimer(&impl_->context);
  timer->setSingleShot(true);
  timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer, &QTimer::timeout, &impl_->context, [this, id, job = std::move(job)]() mutable {
    auto it = impl_->timers.find(id);
    if (it == impl_->timers.end()) return;
    it->second->deleteLater();
    impl_->timers.erase(it);
    // Moved out first: the job may start or cancel timers itself.
    Job run = std::move(job);
    run();
  });
  impl_->timers.emplace(id, timer);
  timer->start(std::max<Duration::rep>(0, delay.count()));
  return id;
}

void QtScheduler::cancelTimer(TimerId id) {
  auto it = impl_->timers.find(id);
  if (it == impl_->timers.end()) return;
  it->second->stop();
  it->second->deleteLater();
  impl_->timers.erase(it);
}

Duration QtScheduler::now() const { return Duration(impl_->clock.elapsed()); }

std::int64_t QtScheduler::wallTimeMs() const { return QDateTime::currentMSecsSinceEpoch(); }

bool QtScheduler::onLoopThread() const {
  // Once the application goes no loop runs: what is left is settled in place.
  if (QCoreApplication::closingDown()) return true;
  return QThread::currentThread() == impl_->context.thread();
}

// ---- Virtual time ---------------------------------------------------------

VirtualScheduler::VirtualScheduler(std::int64_t wallStartMs) : wallStartMs_(wallStartMs) {}

VirtualScheduler::~VirtualScheduler() {
  closePosters();
  // What never ran goes now, batch by batch: dropping a job may drop a
  // completer or a waiting frame, whose clean-up may post again.
  while (true) {
    drainInbox();
    if (posted_.empty() && timers_.empty()) break;
    std::vector<Job> batch;
    batch.swap(posted_);
    std::map<TimerKey, Job> timers;
    timers.swap(timers_);
    dueOf_.clear();
    batch.clear();
    timers.clear();
  }
}

void VirtualScheduler::post(Job job) { posted_.push_back(std::move(job)); }

void VirtualScheduler::postFromAnyThread(Job job) {
  std::lock_guard lock(inboxMutex_);
  inbox_.push_back(std::move(job));
}

Scheduler::TimerId VirtualScheduler::startTimer(Duration delay, Job job) {
  const TimerId id = nextId_++;
  const Duration due = now_ + std::max(Duration(0), delay);
  timers_.emplace(TimerKey{due, id}, std::move(job));
  dueOf_.emplace(id, due);
  return id;
}

void VirtualScheduler::cancelTimer(TimerId id) {
  auto it = dueOf_.find(id);
  if (it == dueOf_.end()) return;
  timers_.erase(TimerKey{it->second, id});
  dueOf_.erase(it);
}

void VirtualScheduler::drainInbox() {
  std::vector<Job> incoming;
  {
    std::lock_guard lock(inboxMutex_);
    incoming.swap(inbox_);
  }
  for (auto& j : incoming) posted_.push_back(std::move(j));
}

void VirtualScheduler::runUntilIdle() {
  drainInbox();
  while (!posted_.empty()) {
    std::vector<Job> batch;
    batch.swap(posted_);
    for (auto& job : batch) job();
    drainInbox();
  }
}

bool VirtualScheduler::idle() const {
  std::lock_guard lock(inboxMutex_);
  return posted_.empty() && inbox_.empty();
}

void VirtualScheduler::advance(Duration d) {
  assert(d.count() >= 0);
  const Duration target = now_ + d;
  runUntilIdle();
  while (!timers_.empty() && timers_.begin()->first.due <= target) {
    auto node = timers_.extract(timers_.begin());
    dueOf_.erase(node.key().id);
    now_ = node.key().due;
    node.mapped()();
    runUntilIdle();
  }
  now_ = target;
  runUntilIdle();
}

bool VirtualScheduler::advanceToNextTimer() {
  runUntilIdle();
  if (timers_.empty()) return false;
  advance(timers_.begin()->first.due - now_);
  return true;
}

}  // namespace quorvex
