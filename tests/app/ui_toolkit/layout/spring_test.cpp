/*
 * Exercises springs on a virtual clock, where time passes only when a test pumps it, along with
 * the shared spring descriptions and the rubber-band curve. The motion tests give a Spring an
 * owner object, send it to a destination and compare value, speed and listener calls between
 * pumped frames.
 */
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/spring.h"

#include <QObject>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace quorvex::ui {
namespace {

using namespace std::chrono_literals;

TEST(Spring, TheElevenSharedDescriptionsMatchTheTable) {
  struct Row {
    const char* name;
    const SpringDescription& s;
    double mass, stiffness, damping;
  };
  const Row rows[] = {
      {"press", pressSpring(), 1, 311, 20.915},   {"track", trackSpring(), 1, 2741.557, 104.720},
      {"settle", settleSpring(), 1, 157.914, 17.090}, {"hover", hoverSpring(), 1, 584.000, 39.632},
      {"travel", travelSpring(), 1, 246.740, 26.704}, {"lift", liftSpring(), 1, 631.655, 50.265},
      {"jelly", jellySpring(), 1, 100, 8},         {"fade", fadeSpring(), 1, 986.960, 62.832},
      {"glowOut", glowOutSpring(), 1, 157.914, 25.133}, {"glowIn", glowInSpring(), 1, 3947.842, 125.664},
      {"follow", followSpring(), 1, 1024, 57.6},
  };
  for (const Row& r : rows) {
    std::printf("%-8s %.3f %.3f %.3f\n", r.name, r.s.mass, r.s.stiffness, r.s.damping);
    // The table holds three decimals, so half a unit in the last one is the widest rounding error
    // allowed.
    EXPECT_NEAR(r.s.mass, r.mass, 5e-4) << r.name;
    EXPECT_NEAR(r.s.stiffness, r.stiffness, 5e-4) << r.name;
    EXPECT_NEAR(r.s.damping, r.damping, 5e-4) << r.name;
  }
  EXPECT_DOUBLE_EQ(pressSpring().damping, 20.915337817018397);
  EXPECT_EQ(&pressSpring(), &pressSpring());  // built once
}

TEST(Spring, SpringToTheCurrentValueAtRestEndsOnTheNextFrame) {
  ScopedVirtualClock clock;
  QObject owner;
  Spring s(&owner, 0.5);
  int notes = 0;
  s.addListener([&] { ++notes; });
  s.springTo(pressSpring(), 0.5);
  EXPECT_TRUE(s.isMoving());
  clock->pump(16ms);
  EXPECT_FALSE(s.isMoving());
  EXPECT_EQ(s.value(), 0.5);
  // Ending without having moved still tells the listener once, and the next frame adds no second
  // call.
  EXPECT_EQ(notes, 1);
  clock->pump(16ms);
  EXPECT_EQ(notes, 1);
}

TEST(Spring, RetargetingMidFlightKeepsPositionAndSpeed) {
  ScopedVirtualClock clock;
  QObject owner;
  Spring s(&owner, 0.0);
  s.springTo(pressSpring(), 1.0);
  for (int i = 0; i < 5; ++i) clock->pump(16667us);
  const double before = s.value();
  const double speed = s.velocity();
  // The speed must be above zero here, or keeping it through the new target would prove nothing.
  ASSERT_GT(speed, 0);
  s.springTo(pressSpring(), 2.0);
  EXPECT_EQ(s.value(), before);
  EXPECT_NEAR(s.velocity(), speed, 1e-9);
  EXPECT_EQ(s.destination(), 2.0);
  clock->pump(1ms);
  // One millisecond on, the value has moved on with its old speed.
  EXPECT_NEAR(s.value(), before + speed * 0.001, 5e-4);
  s.springTo(trackSpring(), -1.0);
  clock->pumpUntilIdle();
  // The comparison is exact: a finished spring lands on its destination and leaves no small
  // remainder.
  EXPECT_EQ(s.value(), -1.0);
  EXPECT_EQ(s.destination(), -1.0);
}

TEST(Spring, JumpToStopsAndRestReadsZeroMotion) {
  ScopedVirtualClock clock;
  QObject owner;
  Spring s(&owner, 0.0);
  EXPECT_EQ(s.velocity(), 0);
  EXPECT_EQ(s.acceleration(), 0);
  s.springTo(settleSpring(), 10);
  clock->pump(16ms);
  clock->pump(16ms);
  EXPECT_NE(s.acceleration(), 0);
  s.jumpTo(3);
  EXPECT_EQ(s.value(), 3);
  EXPECT_EQ(s.velocity(), 0);
  EXPECT_EQ(s.destination(), 3);
  clock->pumpFor(200ms);
  // A spring still running towards 10 would have moved the value during these 200 ms.
  EXPECT_EQ(s.value(), 3);
}

TEST(Spring, SpringGoesQuietWithItsOwner) {
  ScopedVirtualClock clock;
  auto owner = std::make_unique<QObject>();
  Spring s(owner.get(), 0.0);
  s.springTo(pressSpring(), 1);
  owner.reset();
  clock->pumpFor(100ms);
  // The owner goes before the first frame, so the value stays at its start although the spring
  // object itself is still alive.
  EXPECT_EQ(s.value(), 0);
}

TEST(RubberBand, IsOddAndStaysInsideTheLimit) {
  EXPECT_EQ(rubberBand(0, 10), 0);
  for (double limit : {1.0, 3.0, 8.75}) {
    // The inputs reach far past the limit, since 1e9 against a limit of 1 must still give a result
    // strictly below 1.
    for (double x : {0.01, 1.0, 10.0, 1e3, 1e9}) {
      const double y = rubberBand(x, limit);
      EXPECT_EQ(rubberBand(-x, limit), -y);
      EXPECT_GT(y, 0);
      EXPECT_LT(y, limit);
    }
    EXPECT_NEAR(rubberBand(1e-6, limit) / 1e-6, 0.55, 1e-4);  // starting slope
  }
  // A limit of 0 and a NaN input both give 0 and not NaN.
  EXPECT_EQ(rubberBand(5, 0), 0);
  EXPECT_EQ(rubberBand(std::nan(""), 5), 0);
}

}  // namespace
}  // namespace quorvex::ui
