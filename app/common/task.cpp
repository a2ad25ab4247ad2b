#include "app/common/task.h"

#include "app/common/common_print.h"

#include <cstdio>
#include <mutex>
#include <set>

namespace quorvex {

namespace detail {

struct ScopeState {
  std::set<ScopeLink*> links;
};

namespace {

// The scope TaskScope::start is calling into; the first promise made takes it.
thread_local TaskScope* startingScope = nullptr;

thread_local std::shared_ptr<const TaskAmbient> ambientNow;

std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}
std::function<void(const std::exception_ptr&)>& sink() {
  static std::function<void(const std::exception_ptr&)> s;
  return s;
}

}  // namespace

ScopeLink::ScopeLink() {
  // The body of an eager coroutine runs at once.
  life->running = true;
  if (startingScope) {
    TaskScope* s = startingScope;
    startingScope = nullptr;  // only the outermost coroutine of start()
    bind(*s);
  }
}

ScopeLink::~ScopeLink() {
  if (scope) scope->links.erase(this);
}

void ScopeLink::bind(TaskScope& owner) {
  if (scope) scope->links.erase(this);
  scope = owner.state_;
  if (frame) scope->links.insert(this);
}

void ScopeLink::registerFrame(std::coroutine_handle<> h) {
  frame = h;
  if (scope) scope->links.insert(this);
}

void resumeFrame(std::coroutine_handle<> h, const std::weak_ptr<FrameLife>& life) {
  auto l = life.lock();
  if (!l) return;
  l->running = true;
  std::shared_ptr<const TaskAmbient> outer = std::exchange(ambientNow, l->ambient);
  h.resume();
  ambientNow = std::move(outer);
  l->running = false;
}

void FrameResumption::run() {
  ran_ = true;
  resumeFrame(h_, life_);
}

FrameResumption::~FrameResumption() {
  if (ran_) return;
  const std::shared_ptr<FrameLife> l = life_.lock();
  if (!l || l->running) return;  // gone with its scope, or not waiting here
  h_.destroy();
}

bool ScopeLink::suspending() {
  life->running = false;
  if (!life->doomed) return true;
  // Its scope went while it ran: it never waits; the frame goes on the next turn.
  std::weak_ptr<FrameLife> w = life;
  scheduler().post([h = frame, w] {
    if (!w.expired()) h.destroy();
  });
  return false;
}

void reportUnobservedFailure(const std::exception_ptr& error) {
  std::function<void(const std::exception_ptr&)> s;
  {
    std::lock_guard lock(sinkMutex());
    s = sink();
  }
  if (s) {
    s(error);
    return;
  }
  logWarning("A task failed and nobody awaited it: " + compactError(error));
}

}  // namespace detail

const std::shared_ptr<const TaskAmbient>& currentTaskAmbient() { return detail::ambientNow; }

WithTaskAmbient::WithTaskAmbient(std::shared_ptr<const TaskAmbient> ambient)
    : previous_(std::exchange(detail::ambientNow, std::move(ambient))) {}

WithTaskAmbient::~WithTaskAmbient() { detail::ambientNow = std::move(previous_); }

bool isCancellation(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const TaskCancelled&) {
    return true;
  } catch (...) {
  }
  return false;
}

void setUnobservedFailureSink(std::function<void(const std::exception_ptr&)> s) {
  std::lock_guard lock(detail::sinkMutex());
  detail::sink() = std::move(s);
}

TaskScope::TaskScope() : state_(std::make_shared<detail::ScopeState>()), epoch_(std::make_shared<char>(0)) {}

TaskScope::~TaskScope() { cancel(); }

TaskScope::Starting::Starting(TaskScope& s) : previous(detail::startingScope) { detail::startingScope = &s; }
TaskScope::Starting::~Starting() { detail::startingScope = previous; }

void TaskScope::cancel() {
  epoch_ = std::make_shared<char>(0);
  // Destroying one frame can end others (their locals): work on a snapshot
  // and skip what has gone meanwhile.
  const std::vector<detail::ScopeLink*> snapshot(state_->links.begin(), state_->links.end());
  for (detail::ScopeLink* link : snapshot) {
    if (!state_->links.count(link)) continue;
    if (link->life->running) {
      // On the stack (it closed its own owner): it stops at its next wait.
      link->life->doomed = true;
      continue;
    }
    state_->links.erase(link);
    link->scope.reset();
    link->frame.destroy();
  }
}

LifeWatch TaskScope::watch() const { return LifeWatch(epoch_); }

std::size_t TaskScope::active() const { return state_->links.size(); }

}  // namespace quorvex
