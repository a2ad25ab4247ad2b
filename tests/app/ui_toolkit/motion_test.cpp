/*
 * Checks the motion stack from the bottom up: frame phases and timers, tickers, animation
 * controllers, springs, curves and the reduced-motion setting, then the clock that takes its
 * frames from a real window. In the virtual-clock tests time moves only when the clock is pumped,
 * so exact values can be expected at exact milliseconds. An animation counts from its first frame,
 * which is why a pump usually comes before the timed ones. The scheduler and the motion settings
 * are shared instances, so a test that changes a lasting part of them puts it back.
 */
#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/curves.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/simulation.h"
#include "app/ui_toolkit/ticker.h"

#include <QObject>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace quorvex::ui {
namespace {

using namespace std::chrono_literals;

// Callbacks are registered in the order post, transient, persistent, but run by phase: transient,
// persistent, post.
TEST(FrameScheduler, PhasesAndCallbacks) {
  ScopedVirtualClock clock;
  auto& s = FrameScheduler::instance();
  std::vector<std::string> log;
  s.addPostFrameCallback([&](Duration) { log.push_back("post"); });
  s.scheduleFrameCallback([&](Duration) {
    EXPECT_EQ(s.schedulerPhase(), SchedulerPhase::transientCallbacks);
    log.push_back("transient");
  });
  const int persistent = s.addPersistentFrameCallback([&](Duration) { log.push_back("persistent"); });
  const int cancelled = s.scheduleFrameCallback([&](Duration) { log.push_back("cancelled"); });
  s.cancelFrameCallbackWithId(cancelled);
  EXPECT_TRUE(clock->pump(5ms));
  EXPECT_EQ(log, (std::vector<std::string>{"transient", "persistent", "post"}));
  EXPECT_EQ(s.currentFrameTimeStamp(), clock->now());
  EXPECT_EQ(s.schedulerPhase(), SchedulerPhase::idle);
  // Nothing more was asked for.
  EXPECT_FALSE(clock->pump(16ms));
  // A persistent callback runs in every frame but asks for none, so the pump before this delivered
  // nothing. An explicit request brings one, and "persistent" is then last in the log because the
  // post-frame callback ran only once.
  s.scheduleFrame();
  EXPECT_TRUE(clock->pump(16ms));
  EXPECT_EQ(log.back(), "persistent");
  // The scheduler outlives the test and this callback writes to the local log, so it has to be
  // removed.
  s.removePersistentFrameCallback(persistent);
}

// Each kind of callback is tied to the owner, which dies before the pump. The 20 ms step also
// passes the 10 ms timer, so a count of 0 covers all four kinds.
TEST(FrameScheduler, GuardsDropCallbacksOfDeletedOwners) {
  ScopedVirtualClock clock;
  auto& s = FrameScheduler::instance();
  int runs = 0;
  auto owner = std::make_unique<QObject>();
  s.scheduleFrameCallback([&](Duration) { ++runs; }, owner.get());
  s.addPostFrameCallback([&](Duration) { ++runs; }, owner.get());
  s.addPersistentFrameCallback([&](Duration) { ++runs; }, owner.get());
  s.startTimer(10ms, [&] { ++runs; }, owner.get());
  owner.reset();
  clock->pump(20ms);
  EXPECT_EQ(runs, 0);
}

// What one callback cancels or destroys during a frame never runs in that
// frame, whichever list it sits in; a callback may destroy its own owner.
TEST(FrameScheduler, CallbacksCancelledDuringAFrameDoNotRun) {
  ScopedVirtualClock clock;
  auto& s = FrameScheduler::instance();
  std::vector<std::string> log;
  auto ticker = std::make_unique<Ticker>([&](Duration) { log.push_back("ticker"); }, nullptr, &s);
  int laterTransient = 0, persistent = 0, post = 0;
  // Registered before the ticker starts, so it runs ahead of the ticker's callback in the same
  // frame. It captures the ids by reference because they are assigned only further down.
  s.scheduleFrameCallback([&](Duration) {
    log.push_back("first");
    ticker.reset();  // its frame callback is already queued for this frame
    s.cancelFrameCallbackWithId(laterTransient);
    s.removePersistentFrameCallback(persistent);
    s.cancelPostFrameCallback(post);
  });
  ticker->start();
  laterTransient = s.scheduleFrameCallback([&](Duration) { log.push_back("cancelled transient"); });
  persistent = s.addPersistentFrameCallback([&](Duration) { log.push_back("removed persistent"); });
  post = s.addPostFrameCallback([&](Duration) { log.push_back("cancelled post"); });
  // A post-frame callback that deletes the widget owning it.
  auto* widget = new QWidget;
  // The widget pointer is captured by value, since the callback runs after the registration.
  // Logging after the delete shows that the callback itself survives the death of its guard.
  s.addPostFrameCallback([&, widget](Duration) {
    delete widget;
    log.push_back("self-destroying");
  }, widget);
  clock->pump(16ms);
  EXPECT_EQ(log, (std::vector<std::string>{"first", "self-destroying"}));
  // A second frame shows that nothing was merely put off to the next one.
  clock->pump(16ms);
  EXPECT_EQ(log.size(), 2u);
}

TEST(FrameScheduler, WhenNothingAnimatesWaitsForTransientCallbacks) {
  ScopedVirtualClock clock;
  auto& s = FrameScheduler::instance();
  bool idle = false;
  s.whenNothingAnimates([&] { idle = true; });
  EXPECT_TRUE(idle);  // nothing pending: at once
  idle = false;
  AnimationController c(nullptr, {.duration = 50ms});
  c.forward();
  s.whenNothingAnimates([&] { idle = true; });
  // The first pump only starts the 50 ms animation, so its next frame is still pending and the
  // idle callback must wait.
  clock->pump();
  EXPECT_FALSE(idle);
  clock->pumpUntilIdle();
  EXPECT_TRUE(idle);
  EXPECT_TRUE(c.isCompleted());
}

// The timers are started out of order and fire by due time. A timer fires when the clock reaches
// its time exactly: nothing more at 29 ms, the 30 ms one after 1 ms more.
TEST(FrameScheduler, VirtualTimersFireInOrder) {
  ScopedVirtualClock clock;
  auto& s = FrameScheduler::instance();
  std::vector<int> fired;
  s.startTimer(30ms, [&] { fired.push_back(30); });
  s.startTimer(10ms, [&] { fired.push_back(10); });
  const int cancelled = s.startTimer(20ms, [&] { fired.push_back(20); });
  s.cancelTimer(cancelled);
  clock->pump(29ms);
  EXPECT_EQ(fired, std::vector<int>{10});
  clock->pump(1ms);
  EXPECT_EQ(fired, (std::vector<int>{10, 30}));
  // A microtask never runs inside the call that schedules it; here the next pump runs it.
  s.scheduleMicrotask([&] { fired.push_back(0); });
  EXPECT_EQ(fired.size(), 2u);  // not synchronously
  clock->pump();
  EXPECT_EQ(fired.back(), 0);
}

TEST(Ticker, ElapsedMutingAndOwner) {
  ScopedVirtualClock clock;
  std::vector<Duration> ticks;
  auto owner = std::make_unique<QObject>();
  Ticker t([&](Duration e) { ticks.push_back(e); }, owner.get());
  t.start();
  // Elapsed time counts from the first frame, not from start(), so these 100 ms do not show up in
  // the ticks.
  clock->pump(100ms);  // first frame: elapsed 0
  clock->pump(16ms);
  ASSERT_EQ(ticks.size(), 2u);
  EXPECT_EQ(ticks[0], 0ms);
  EXPECT_EQ(ticks[1], 16ms);
  t.setMuted(true);
  // May deliver the frame asked for before the muting, but the ticker must not report it.
  clock->pump(16ms);
  EXPECT_EQ(ticks.size(), 2u);
  EXPECT_FALSE(clock->pump(16ms));  // a muted ticker asks for no frames
  t.setMuted(false);
  clock->pump(16ms);
  ASSERT_EQ(ticks.size(), 3u);
  // Measured from the first frame: 16 ms before muting, 16 + 16 ms while muted and 16 ms after
  // make 64.
  EXPECT_EQ(ticks[2], 64ms);  // time kept running while muted
  owner.reset();
  clock->pump(16ms);
  EXPECT_EQ(ticks.size(), 3u);
}

TEST(TickerMode, MutesTheTickersBelowAHostOnly) {
  ScopedVirtualClock clock;
  QWidget page, other;
  // Two levels below the page, so the muting has to reach deeper descendants and not just direct
  // children.
  auto* deep = new QWidget(new QWidget(&page));
  int inside = 0, outside = 0;
  Ticker in([&](Duration) { ++inside; }, deep);
  Ticker out([&](Duration) { ++outside; }, &other);
  in.start();
  out.start();
  clock->pump(16ms);
  TickerMode::setEnabled(&page, false);
  EXPECT_TRUE(in.mutedBySubtree());
  EXPECT_FALSE(in.muted());  // the owner's own flag is left alone
  clock->pump(16ms);
  clock->pump(16ms);
  // One tick came before the muting. The ticker outside the page got all three frames.
  EXPECT_EQ(inside, 1);
  EXPECT_EQ(outside, 3);
  // Started under a muted host: muted from the start.
  Ticker late([&](Duration) { ++inside; }, new QWidget(&page));
  late.start();
  clock->pump(16ms);
  EXPECT_EQ(inside, 1);
  // The owner's own muting outlasts the host's.
  in.setMuted(true);
  TickerMode::setEnabled(&page, true);
  clock->pump(16ms);
  EXPECT_EQ(inside, 2);  // `late` only
  in.setMuted(false);
  clock->pump(16ms);
  // Both tickers below the page run again, so one frame adds two to the shared count.
  EXPECT_EQ(inside, 4);
}

TEST(AnimationController, ThreeHundredMillisecondsReachesOneOnTime) {
  ScopedVirtualClock clock;
  AnimationController c(nullptr, {.duration = 300ms});
  std::vector<AnimationStatus> statuses;
  c.addStatusListener([&](AnimationStatus s) { statuses.push_back(s); });
  c.forward();
  EXPECT_EQ(c.status(), AnimationStatus::forward);
  clock->pump(1ms);  // the start frame
  EXPECT_EQ(c.value(), 0.0);
  clock->pump(150ms);
  EXPECT_DOUBLE_EQ(c.value(), 0.5);
  clock->pump(149ms);
  EXPECT_LT(c.value(), 1.0);
  // 150 + 149 + 1 ms make exactly 300 after the start frame; the value must land on 1.0 in this
  // frame, not the one after.
  clock->pump(1ms);  // 300 ms after the start frame
  EXPECT_EQ(c.value(), 1.0);
  EXPECT_EQ(c.status(), AnimationStatus::completed);
  EXPECT_FALSE(c.isAnimating());
  // Each change of status is reported once, with nothing in between for the frames that only move
  // the value.
  EXPECT_EQ(statuses, (std::vector<AnimationStatus>{AnimationStatus::forward, AnimationStatus::completed}));
}

TEST(AnimationController, ReverseAnimateToRepeatAndStop) {
  ScopedVirtualClock clock;
  AnimationController c(nullptr, {.value = 1.0, .duration = 200ms, .reverseDuration = 100ms});
  EXPECT_TRUE(c.isCompleted());
  c.reverse();
  // The start frame; the reverse then takes its own 100 ms, so 50 ms bring the value from 1.0 to
  // 0.5.
  clock->pump();
  clock->pump(50ms);
  EXPECT_DOUBLE_EQ(c.value(), 0.5);
  clock->pump(50ms);
  EXPECT_TRUE(c.isDismissed());

  // animateTo takes the share of the duration that remains.
  c.animateTo(0.5, std::nullopt, Curves::easeInOut());
  clock->pump();
  clock->pump(50ms);
  EXPECT_DOUBLE_EQ(c.value(), 0.25);  // easeInOut is symmetric about the middle
  clock->pump(50ms);
  EXPECT_DOUBLE_EQ(c.value(), 0.5);

  // Repeating from 0.5 with a bounce: up to the top, then back down.
  c.repeat(std::nullopt, std::nullopt, true, 100ms);
  clock->pump();
  EXPECT_DOUBLE_EQ(c.value(), 0.5);
  clock->pump(25ms);
  EXPECT_NEAR(c.value(), 0.75, 1e-9);
  clock->pump(50ms);
  EXPECT_NEAR(c.value(), 0.75, 1e-9);  // on the way down
  EXPECT_TRUE(c.isAnimating());
  c.stop();
  EXPECT_FALSE(c.isAnimating());
  // stop() ends the animation but does not withdraw a frame already requested, so only the second
  // pump has to come back empty.
  clock->pump(16ms);  // the frame already asked for
  EXPECT_FALSE(clock->pump(16ms));

  c.setValue(std::numeric_limits<double>::quiet_NaN());
  EXPECT_NEAR(c.value(), 0.75, 1e-9);  // NaN keeps the value
  // Values outside the range are clamped to the nearest bound, here 1.0.
  c.setValue(7.0);
  EXPECT_EQ(c.value(), 1.0);
}

// The sign of the velocity picks the bound. The comparison is exact, so the controller has to
// finish on the bound itself and not just within tolerance of it.
TEST(AnimationController, FlingSettlesAtTheBound) {
  ScopedVirtualClock clock;
  AnimationController c(nullptr, {.value = 0.2});
  c.fling(2.0);
  clock->pumpUntilIdle();
  EXPECT_EQ(c.value(), 1.0);
  EXPECT_TRUE(c.isCompleted());
  c.fling(-2.0);
  clock->pumpUntilIdle();
  EXPECT_EQ(c.value(), 0.0);
  EXPECT_TRUE(c.isDismissed());
}

// With mass 1, the stiffness is (2π / duration)²: for 0.3 s, 20.944² = 438.65. The damping is
// twice the ratio times the root of the stiffness, and a bounce of 0.15 gives ratio 0.85, so 2 ×
// 0.85 × 20.944 = 35.60.
TEST(Spring, DurationAndBounceForm) {
  const auto s = SpringDescription::withDurationAndBounce(300ms, 0.15);
  EXPECT_DOUBLE_EQ(s.mass, 1.0);
  EXPECT_NEAR(s.stiffness, 438.6491, 5e-5);
  EXPECT_NEAR(s.damping, 35.6047, 5e-5);
  EXPECT_NEAR(s.dampingRatio(), 0.85, 1e-12);
  const auto follow = SpringDescription::withDurationAndBounce(80ms, 0.15);
  EXPECT_NEAR(follow.stiffness, 6168.503, 1e-3);
  EXPECT_NEAR(follow.damping, 133.518, 1e-3);
  const auto noBounce = SpringDescription::withDurationAndBounce(300ms);
  EXPECT_NEAR(noBounce.damping, 41.888, 1e-3);
  // A negative bounce overdamps: ratio 1 / (1 + b).
  EXPECT_NEAR(SpringDescription::withDurationAndBounce(300ms, -0.5).dampingRatio(), 2.0, 1e-12);
}

TEST(Spring, ClosedFormSolutions) {
  const Tolerance tol{0.001, 0.001, 0.01};
  // The arguments after the spring are start, end, initial velocity and tolerance; the velocity of
  // 9 is read back below as dx(0).
  const SpringSimulation critical(SpringDescription::withDurationAndBounce(300ms), 0, 1, 9, tol);
  EXPECT_EQ(critical.type(), SpringType::criticallyDamped);
  // The card route's push spring settles in 449 ms.
  EXPECT_EQ(settlingTime(critical), 449ms);
  const SpringSimulation bouncy(SpringDescription::withDurationAndBounce(300ms, 0.15), 0, 1, 0, tol);
  EXPECT_EQ(bouncy.type(), SpringType::underDamped);
  double peak = 0;
  // At ratio 0.85 the overshoot is only about 0.6 %, reached near 285 ms, so 1 ms samples over 600
  // ms are fine enough to find it.
  for (int ms = 0; ms < 600; ++ms) peak = std::max(peak, bouncy.x(ms / 1000.0));
  EXPECT_GT(peak, 1.0);  // overshoots
  // Mass 1 and stiffness 100 are critically damped at 2 × √100 = 20; a damping of 40 is twice
  // that.
  const SpringSimulation over(SpringDescription{1, 100, 40}, 0, 1, 0, tol);
  EXPECT_EQ(over.type(), SpringType::overDamped);
  for (const SpringSimulation* s : {&critical, &bouncy, &over}) {
    EXPECT_DOUBLE_EQ(s->x(0), 0.0);
    // Velocity is the derivative of position.
    for (double t : {0.05, 0.1, 0.2}) EXPECT_NEAR(s->dx(t), (s->x(t + 1e-6) - s->x(t - 1e-6)) / 2e-6, 1e-3);
  }
  EXPECT_DOUBLE_EQ(critical.dx(0), 9.0);
  // Broken input stays finite.
  const SpringSimulation broken(SpringDescription{0, -1, std::nan("")}, std::nan(""), 1,
                                std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isfinite(broken.x(0.1)));
  // The last argument makes the spring snap to its end once it is within tolerance.
  const SpringSimulation snapping(SpringDescription::withDurationAndBounce(300ms), 0, 1, 0, tol, true);
  EXPECT_EQ(snapping.x(5.0), 1.0);
  // The velocity is the telling check: the plain formula leaves a tiny nonzero speed at 5 s, while
  // its position would already round to 1.0.
  EXPECT_EQ(snapping.dx(5.0), 0.0);
}

TEST(Spring, ControllerSettlesWithinTolerance) {
  ScopedVirtualClock clock;
  // The wide bounds leave room for the bouncy spring to pass 1.0 without being clamped on the way.
  AnimationController c(nullptr, {.lowerBound = -10, .upperBound = 10});
  const Tolerance tol{0.001, 0.001, 0.001};
  c.animateWith(std::make_shared<SpringSimulation>(SpringDescription::withDurationAndBounce(300ms, 0.15), 0.0,
                                                   1.0, 0.0, tol));
  const int frames = clock->pumpUntilIdle(16667us);
  EXPECT_FALSE(c.isAnimating());
  EXPECT_NEAR(c.value(), 1.0, tol.distance);
  EXPECT_LT(frames, 120);  // about a second at most
}

// The ends must be exact and the input is clamped to 0 to 1, with NaN taken as 0. These curves
// must also never fall; 1e-12 allows for rounding.
TEST(Curves, EndsAndShapes) {
  for (const CurvePtr& c : {Curves::linear(), Curves::ease(), Curves::easeIn(), Curves::easeOut(),
                            Curves::easeInOut(), Curves::fastOutSlowIn(), Curves::easeOutCubic(),
                            Curves::decelerate()}) {
    EXPECT_EQ(c->transform(0.0), 0.0);
    EXPECT_EQ(c->transform(1.0), 1.0);
    EXPECT_EQ(c->transform(std::nan("")), 0.0);
    EXPECT_EQ(c->transform(-1.0), 0.0);
    EXPECT_EQ(c->transform(2.0), 1.0);
    double last = 0;
    for (int i = 1; i < 100; ++i) {
      const double v = c->transform(i / 100.0);
      EXPECT_GE(v, last - 1e-12);
      last = v;
    }
  }
  EXPECT_NEAR(Curves::easeInOut()->transform(0.5), 0.5, 1e-9);
  EXPECT_GT(Curves::easeOut()->transform(0.5), 0.5);
  EXPECT_LT(Curves::easeIn()->transform(0.5), 0.5);
  // A known point of the standard easing (0.4, 0, 0.2, 1).
  const Cubic standard(0.4, 0.0, 0.2, 1.0);
  EXPECT_NEAR(standard.transform(0.5), 0.7755613, 1e-6);
  // Flipping mirrors a curve about its centre, so the value at 0.3 is one minus the original's
  // value at 0.7.
  const auto flipped = Curve::flipped(Curves::easeIn());
  EXPECT_NEAR(flipped->transform(0.3), 1.0 - Curves::easeIn()->transform(0.7), 1e-12);
  // Holds 0 before 0.25 and 1 after 0.75, and stretches the part between: (0.5 - 0.25) / 0.5 =
  // 0.5.
  const Interval interval(0.25, 0.75, Curves::linear());
  EXPECT_EQ(interval.transform(0.2), 0.0);
  EXPECT_DOUBLE_EQ(interval.transform(0.5), 0.5);
  EXPECT_EQ(interval.transform(0.8), 1.0);
  // Equal weights give each stage half of the input. At 0.25 the first is half way from 0 to 1.2,
  // at 0.6; at 0.75 the second is half way from 1.2 down to 1.0, at 1.1.
  const StagedCurve staged({{1, 0.0, 1.2, Curves::linear()}, {1, 1.2, 1.0, Curves::linear()}});
  EXPECT_DOUBLE_EQ(staged.transform(0.25), 0.6);
  EXPECT_NEAR(staged.transform(0.5), 1.2, 1e-12);
  EXPECT_NEAR(staged.transform(0.75), 1.1, 1e-12);
  const Tween<double> tween{10, 20};
  EXPECT_DOUBLE_EQ(tween.transform(Curves::linear()->transform(0.3)), 13.0);
}

TEST(Motion, ReducedMotionMakesDurationsZero) {
  ScopedVirtualClock clock;
  auto& settings = MotionSettings::instance();
  // The settings are shared by the whole process, so the old value is kept and put back at the
  // end.
  const bool before = settings.animationsDisabled();
  settings.setAnimationsDisabled(false);
  EXPECT_EQ(motionDuration(nullptr, 167ms), Duration(167ms));
  settings.setAnimationsDisabled(true);
  EXPECT_EQ(motionDuration(nullptr, 167ms), Duration(0));
  EXPECT_EQ(motionDuration(nullptr, -5ms), Duration(0));
  // A zero duration makes forward() finish inside the call, which is why the test can check the
  // value without a pump.
  AnimationController c(nullptr, {.duration = motionDuration(nullptr, 300ms)});
  c.forward();
  EXPECT_EQ(c.value(), 1.0);  // at once, no frame needed
  EXPECT_TRUE(c.isCompleted());
  EXPECT_FALSE(clock->frameRequested());
  settings.setAnimationsDisabled(false);
  // A media scope decides for its subtree.
  QWidget root;
  auto* child = new QWidget(&root);
  new Scope<MediaSettings>(&root, std::make_shared<MediaSettings>(MediaSettings{true}));
  EXPECT_EQ(motionDuration(child, 200ms), Duration(0));
  // With no widget there is no scope to find, so the shared setting decides, and that has
  // animations on again.
  EXPECT_EQ(motionDuration(nullptr, 200ms), Duration(200ms));
  settings.setAnimationsDisabled(before);
}

}  // namespace
}  // namespace quorvex::ui

#include <QElapsedTimer>
#include <QEventLoop>
#include <QWindow>
#include <QTimer>

namespace quorvex::ui {
namespace {

// The real clock: frames arrive from the event loop (window or timer).
TEST(WindowFrameClock, DeliversFramesOnTheEventLoop) {
  QWidget window;
  window.resize(50, 50);
  window.show();
  auto& s = FrameScheduler::instance();
  QEventLoop loop;
  int frames = 0;
  QObject guard;
  // Asks for the next frame from inside the present one and refers to itself by reference, so it
  // has to outlive the loop.
  std::function<void(Duration)> again = [&](Duration) {
    if (++frames == 3) {
      loop.quit();
      return;
    }
    s.scheduleFrameCallback(again, &guard);
  };
  s.scheduleFrameCallback(again, &guard);
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);  // bound, not a wait
  loop.exec();
  EXPECT_EQ(frames, 3);
}

// A window that closes before it answers the clock's update request: the
// frame still comes, and the frames after it.
TEST(WindowFrameClock, AFrameAskedOfAWindowThatClosesStillComes) {
  auto& s = FrameScheduler::instance();
  // setClock() hands back the clock in use, so that it can be restored after the test.
  auto previous = s.setClock(std::make_unique<WindowFrameClock>());
  auto window = std::make_unique<QWidget>();
  window->resize(50, 50);
  window->show();
  // Lets the window finish showing before a frame is requested, so there is a window to ask.
  QCoreApplication::processEvents();
  QObject guard;
  int frames = 0;
  QEventLoop loop;
  // This request is pending when the window closes on the next line; it must be met without the
  // window's answer.
  s.scheduleFrameCallback([&](Duration) { ++frames; }, &guard);
  window->close();
  window.reset();
  QTimer::singleShot(0, &loop, [&] {
    // The next frame is asked of no window at all.
    s.scheduleFrameCallback([&](Duration) {
      ++frames;
      loop.quit();
    }, &guard);
  });
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);  // bound, not a wait
  loop.exec();
  s.setClock(std::move(previous));
  EXPECT_EQ(frames, 2);
}

// A repaint that comes while a frame is wanted (a resize step during a
// motion) ticks the frame first and paints once; the window's answer to
// the frame's request then ticks and paints nothing more. Right after a
// frame, a repaint does not tick the next one early.
TEST(WindowFrameClock, ARepaintWhileAFrameIsDueTicksItFirst) {
  struct Counted : QWidget {
    int paints = 0;
    int ticksSeen = -1;
    const int* ticks = nullptr;
    void paintEvent(QPaintEvent*) override {
      // Records how many ticks had run when painting began, which shows whether the frame or the
      // paint came first.
      ++paints;
      ticksSeen = *ticks;
    }
  };
  auto& s = FrameScheduler::instance();
  auto owned = std::make_unique<WindowFrameClock>();
  // The scheduler takes ownership, so this plain pointer is good only until the previous clock is
  // restored.
  WindowFrameClock* clock = owned.get();
  auto previous = s.setClock(std::move(owned));
  int ticks = 0;
  Counted window;
  window.ticks = &ticks;
  window.resize(60, 40);
  window.show();
  QElapsedTimer bound;
  bound.start();
  while (!window.windowHandle()->isExposed() && bound.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_TRUE(window.windowHandle()->isExposed());
  clock->attachWindow(window.windowHandle());
  // Flushes what showing the window left in the queue, so that the paint count below starts from a
  // settled state.
  QCoreApplication::sendPostedEvents();
  QObject guard;
  // The update() inside the tick must merge with the repaint already under way; otherwise a second
  // paint would follow.
  s.scheduleFrameCallback([&](Duration) { ++ticks; window.update(); }, &guard);
  window.resize(80, 40);
  const int paints = window.paints;
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(window.ticksSeen, 1);
  EXPECT_EQ(window.paints, paints + 1);
  QElapsedTimer sinceTick;
  sinceTick.start();
  // Stands in for the platform's answer to the frame request. The frame has already been taken by
  // the repaint, so both counts must stay as they are.
  QEvent answer(QEvent::UpdateRequest);
  QCoreApplication::sendEvent(window.windowHandle(), &answer);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(window.paints, paints + 1);
  s.scheduleFrameCallback([&](Duration) { ++ticks; }, &guard);
  window.update();
  QCoreApplication::sendPostedEvents();
  // Only where the machine kept up: a stall of half a frame makes it due.
  const auto interval = std::chrono::duration_cast<std::chrono::milliseconds>(WindowFrameClock::frameInterval());
  // With an interval of 16 ms, for example, the check applies up to 7 ms after the tick. Beyond
  // that an early tick is allowed, but the repaint must still happen once.
  if (sinceTick.elapsed() * 2 < interval.count()) {
    EXPECT_EQ(ticks, 1);
  }
  EXPECT_EQ(window.paints, paints + 2);
  s.setClock(std::move(previous));
}

}  // namespace
}  // namespace quorvex::ui
