// One frame clock for every animation of the process: transient frame
// callbacks (tickers), persistent callbacks, post-frame callbacks, one-shot
// timers, and the "nothing animates" wait. Frames come from a FrameClock:
// the window's update requests in the app, a VirtualFrameClock in tests.
#pragma once

#include "app/ui_toolkit/motion.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QElapsedTimer;
class QTimer;
class QWidget;
class QWindow;

namespace quorvex::ui {

enum class SchedulerPhase { idle, transientCallbacks, persistentCallbacks, postFrameCallbacks };

class FrameScheduler;

// Where frames come from. The scheduler asks for one frame at a time.
class FrameClock {
 public:
  virtual ~FrameClock() = default;
  virtual void requestFrame() = 0;
  // As requestFrame, but not held for the rest of the display's interval
  // since the last frame: for a frame nothing on a display waits for.
  virtual void requestFrameUnpaced() { requestFrame(); }
  // Monotonic time of the clock; one-shot timers are measured on it.
  virtual Duration now() const = 0;
  // Runs `fn` once after `delay`; returns an id for cancelTimer.
  virtual int startTimer(Duration delay, std::function<void()> fn) = 0;
  virtual void cancelTimer(int id) = 0;

 protected:
  friend class FrameScheduler;
  FrameScheduler* scheduler_ = nullptr;
};

// Frames on the update requests of an attached window (so ticks land just
// before Qt paints), or just before a repaint of its widget once most of an
// interval has gone, else on a precise timer at the display's rate.
class WindowFrameClock : public QObject, public FrameClock {
 public:
  WindowFrameClock();
  ~WindowFrameClock() override;
  void attachWindow(QWindow* window);
  void requestFrame() override;
  void requestFrameUnpaced() override;
  Duration now() const override;
  int startTimer(Duration delay, std::function<void()> fn) override;
  void cancelTimer(int id) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  static Duration frameInterval();

 private:
  void deliver(bool paced = true);
  void redeliver();
  void fire();
  QPointer<QWindow> window_;
  // The top-level widget of window_, whose own repaints a due frame joins.
  QPointer<QWidget> widget_;
  // An update request of window_ asked for and not yet seen.
  bool windowAsked_ = false;
  bool requested_ = false;
  bool fired_ = false;
  Duration lastFire_{0};
  int nextTimer_ = 1;
  std::map<int, QObject*> timers_;
  QElapsedTimer* elapsed_;
  QTimer* fallback_;
  QTimer* pace_;
};

class FrameScheduler {
 public:
  using FrameCallback = std::function<void(Duration timeStamp)>;

  // The process-wide scheduler on a WindowFrameClock.
  static FrameScheduler& instance();

  explicit FrameScheduler(std::unique_ptr<FrameClock> clock);
  ~FrameScheduler();

  // Swaps the clock (tests install a virtual one); returns the previous one.
  std::unique_ptr<FrameClock> setClock(std::unique_ptr<FrameClock> clock);
  FrameClock& clock() { return *clock_; }

  // Transient: runs on the next frame only. A callback whose guard has gone
  // is dropped without running.
  // A `loop` callback belongs to a motion that never ends on its own (a
  // pulsing placeholder, a spinner): waits for a still screen pass it by.
  int scheduleFrameCallback(FrameCallback callback, QObject* guard = nullptr, bool loop = false);
  void cancelFrameCallbackWithId(int id);
  int transientCallbackCount() const { return static_cast<int>(transient_.size()); }
  // The transient callbacks that are not loops.
  int finiteCallbackCount() const;

  // Persistent: runs on every frame until its guard goes (or removed).
  int addPersistentFrameCallback(FrameCallback callback, QObject* guard = nullptr);
  void removePersistentFrameCallback(int id);

  // Runs once at the end of the next frame, and schedules that frame.
  int addPostFrameCallback(FrameCallback callback, QObject* guard = nullptr);
  void cancelPostFrameCallback(int id);

  // Calls `done` at the end of the first frame with no transient callbacks
  // left (at once when none are pending).
  void whenNothingAnimates(std::function<void()> done, QObject* guard = nullptr);
  // The same, with loops left out: at the end of the first frame where only
  // loops (or nothing) are left to run.
  void whenOnlyLoopsAnimate(std::function<void()> done, QObject* guard = nullptr);

  // One-shot timer on the clock's time.
  int startTimer(Duration delay, std::function<void()> fn, QObject* guard = nullptr);
  // Runs `fn` soon, after the current event (a zero-delay timer).
  void scheduleMicrotask(std::function<void()> fn, QObject* guard = nullptr) {
    startTimer(Duration{0}, std::move(fn), guard);
  }
  void cancelTimer(int id) { clock_->cancelTimer(id); }

  void scheduleFrame();
  // A frame as soon as the window can draw one, not at the display's pace.
  void scheduleFrameUnpaced();
  bool hasScheduledFrame() const { return frameScheduled_; }
  SchedulerPhase schedulerPhase() const { return phase_; }
  // Time stamp of the frame being handled (or the last one).
  Duration currentFrameTimeStamp() const { return lastFrame_; }
  Duration lastRawFrameTimestamp() const { return lastFrame_; }
  std::uint64_t frameCount() const { return frames_; }

  // Called by the clock for each frame.
  void handleFrame(Duration timeStamp);

 private:
  struct Entry {
    FrameCallback callback;
    QPointer<QObject> guard;
    bool guarded;
    bool loop = false;
    bool alive() const { return !guarded || guard; }
  };
  // Takes the next entry of `list` out before running it, so that a
  // callback may cancel later ones of the same frame, or destroy its owner.
  template <class List>
  static void runEach(List& list, Duration timeStamp);

  std::unique_ptr<FrameClock> clock_;
  std::map<int, Entry> transient_;
  // The transient callbacks of the frame being handled; cancelling one that
  // has not run yet removes it here.
  std::map<int, Entry> running_;
  std::map<int, Entry> persistent_;
  std::map<int, Entry> postFrame_;
  std::map<int, Entry> runningPost_;
  std::vector<Entry> idleWaiters_;
  std::vector<Entry> loopWaiters_;
  int nextId_ = 1;
  bool frameScheduled_ = false;
  SchedulerPhase phase_ = SchedulerPhase::idle;
  Duration lastFrame_{0};
  std::uint64_t frames_ = 0;
};

// Test clock: frames and timers advance only when told, by exact steps.
class VirtualFrameClock : public FrameClock {
 public:
  void requestFrame() override { requested_ = true; }
  // Runs the frame as soon as the clock is moved, at the time it stands at.
  void requestFrameUnpaced() override;
  Duration now() const override { return now_; }
  int startTimer(Duration delay, std::function<void()> fn) override;
  void cancelTimer(int id) override { timers_.erase(id); }

  // Advances time by `dt` (firing due timers in order), then runs one frame
  // if one was requested. Returns whether a frame ran.
  bool pump(Duration dt = Duration{0});
  // Frames every `interval` for `total` (the last one exactly at the end).
  void pumpFor(Duration total, Duration interval = std::chrono::microseconds(16667));
  // Frames every `interval` until nothing asks for one; bounded by `limit`.
  int pumpUntilIdle(Duration interval = std::chrono::microseconds(16667),
                    Duration limit = std::chrono::seconds(30));
  bool frameRequested() const { return requested_; }
  std::size_t pendingTimers() const { return timers_.size(); }

 private:
  void advance(Duration dt);
  bool requested_ = false;
  Duration now_{0};
  int nextTimer_ = 1;
  struct Timer {
    Duration due;
    int order;
    std::function<void()> fn;
  };
  std::map<int, Timer> timers_;
};

// RAII form for tests: a fresh virtual clock on the process-wide scheduler.
class ScopedVirtualClock {
 public:
  ScopedVirtualClock();
  ~ScopedVirtualClock();
  VirtualFrameClock* operator->() { return clock_; }
  VirtualFrameClock& operator*() { return *clock_; }

 private:
  std::unique_ptr<FrameClock> previous_;
  VirtualFrameClock* clock_;
};

}  // namespace quorvex::ui
