/*
 * Checks the press effect that swells a widget, stretches it along a pull and lets it fall back.
 * Matrix tests feed plain numbers; widget tests drive the springs on a virtual clock, so frames
 * advance only when pumped and settled values can be compared. Pointer events enter through the
 * gesture binding, or as Qt mouse events in the button test. Nested widgets find the press above
 * them to follow it, ask for its paint bounds or lend it their hover. The last tests check that
 * tearing down a hovered tree leaves no count or callback behind.
 */
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/gesture_binding.h"
#include "app/ui_toolkit/layer.h"
#include "app/ui_toolkit/layout/elastic_press.h"
#include "app/ui_toolkit/layout/spring.h"
#include "app/ui_toolkit/press_surface.h"

#include <QApplication>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace quorvex::ui {
namespace {

using namespace std::chrono_literals;

// The result is used without a check, so the box must have two non-zero sides and the lift and
// pull must be finite.
QSizeF swollenSize(const QRectF& r, double lift, QPointF pull, double reach) {
  return elasticPressMatrix(r, lift, pull, reach)->mapRect(r).size();
}

TEST(ElasticPressMatrix, SwellSizesAndCaps) {
  struct Case {
    QSizeF box;
    double lift;
    QSizeF expected;
  };
  // At full lift the longer side grows by the reach of 16 and the other side scales with it: 136 /
  // 120 × 48 = 54.4. A lift of 0.4 adds 6.4. The 40-pixel square would reach 56 but is held at a
  // quarter more, 50.
  const Case cases[] = {
      {{120, 48}, 1.0, {136, 54.4}},  {{120, 48}, 0.4, {126.4, 50.56}}, {{40, 40}, 1.0, {50, 50}},
      {{200, 40}, 1.0, {216, 43.2}},  {{120, 48}, 0.0, {120, 48}},
  };
  for (const Case& c : cases) {
    const QSizeF s = swollenSize(QRectF(QPointF(0, 0), c.box), c.lift, {}, 16);
    EXPECT_NEAR(s.width(), c.expected.width(), 1e-9) << c.box.width();
    EXPECT_NEAR(s.height(), c.expected.height(), 1e-9) << c.box.width();
  }
  // A pull moves the box and stretches it along the pull.
  const QRectF r(0, 0, 100, 40);
  // The centre moves by the whole pull, from 50 to 60, and the width grows by half of it, so the
  // box spans 7.5 to 112.5.
  const QRectF pulled = elasticPressMatrix(r, 0, QPointF(10, 0), 16)->mapRect(r);
  EXPECT_NEAR(pulled.width(), 105, 1e-9);
  EXPECT_NEAR(pulled.center().x(), 60, 1e-9);
}

// A zero side leaves no scale to compute, and an infinite pull or NaN lift would spread into the
// matrix. Such input gives an empty result, which callers must handle.
TEST(ElasticPressMatrix, DegenerateInputGivesNoMatrix) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(elasticPressMatrix(QRectF(0, 0, 0, 40), 1, {}, 16));
  EXPECT_FALSE(elasticPressMatrix(QRectF(0, 0, 40, 0), 1, {}, 16));
  EXPECT_FALSE(elasticPressMatrix(QRectF(0, 0, 40, 40), 1, QPointF(inf, 0), 16));
  EXPECT_FALSE(elasticPressMatrix(QRectF(0, 0, 40, 40), std::nan(""), {}, 16));
}

struct PressFixture {
  // The member order matters: the virtual clock exists before any widget and outlives them all,
  // and the window must exist before the press is created inside it.
  ScopedVirtualClock clock;
  QWidget window;
  ElasticPress* press = new ElasticPress(new QWidget(), &window);
  PressFixture() {
    window.resize(400, 300);
    press->setGeometry(100, 100, 120, 48);
    window.show();
  }
  QPointF global(QPointF local) const { return press->mapToGlobal(local); }
  // Only a down event carries the press's recognizers. Later events pass an empty path and depend
  // on the binding remembering the pointer number from its down, so a test must send the down
  // first and keep the number.
  void send(PointerEventType type, QPointF local, int pointer = 1, Qt::MouseButtons buttons = Qt::LeftButton) {
    PointerEvent e;
    e.type = type;
    e.pointer = pointer;
    e.position = global(local);
    e.buttons = buttons;
    e.timeStamp = clock->now();
    std::vector<GestureRecognizer*> path;
    if (type == PointerEventType::down) path = GestureDetector::of(press)->recognizers();
    GestureBinding::instance().handlePointerEvent(e, path);
  }
  QSizeF shownSize() const { return press->matrix().mapRect(QRectF(press->rect())).size(); }
};

TEST(ElasticPress, FullSwellAndHoverOnTheVirtualClock) {
  PressFixture f;
  // Hover alone rests at 0.4. A press during hover settles at 1.0 and not 1.4, so the two are not
  // added together.
  f.press->hover(true);
  f.clock->pumpUntilIdle();
  EXPECT_NEAR(f.press->lift(), 0.4, 1e-3);
  EXPECT_NEAR(f.shownSize().width(), 126.4, 0.05);
  EXPECT_NEAR(f.shownSize().height(), 50.56, 0.05);
  f.press->press(f.global({60, 24}));
  f.clock->pumpUntilIdle();
  EXPECT_NEAR(f.press->lift(), 1.0, 1e-3);
  EXPECT_NEAR(f.shownSize().width(), 136, 0.05);
  EXPECT_NEAR(f.shownSize().height(), 54.4, 0.05);
  f.press->release();
  f.clock->pumpUntilIdle();
  EXPECT_NEAR(f.press->lift(), 0.4, 1e-3);  // back to the hover swell
  f.press->hover(false);
  f.press->hover(false);  // more outs than ins are absorbed
  EXPECT_EQ(f.press->hoverCount(), 0);
  f.clock->pumpUntilIdle();
  // The comparison is exact on purpose: the springs must land on 0, not merely near it, for the
  // layer to be dropped at rest.
  EXPECT_EQ(f.press->lift(), 0);
  EXPECT_EQ(layerEffectOf(f.press), nullptr);  // no layer at rest
}

TEST(ElasticPress, ATapReachesTheSettlePointBeforeFallingBack) {
  PressFixture f;
  double peak = 0;
  bool effectWhileMoving = false;
  // Down and up arrive with no frame between them, so the swell has had no time to start. The
  // press must remember the tap and still rise to the settle point before it falls.
  f.send(PointerEventType::down, {60, 24});
  f.send(PointerEventType::up, {60, 24});
  EXPECT_FALSE(f.press->hasActivePointer());
  // The first pass runs even if no frame has been requested yet. The limit of 200 frames, about
  // 3.3 seconds of virtual time, ends the loop if the spring never settles.
  for (int i = 0; i < 200 && (f.clock->frameRequested() || i == 0); ++i) {
    f.clock->pump(16667us);
    peak = std::max(peak, f.press->liftSpring().value());
    effectWhileMoving = effectWhileMoving || layerEffectOf(f.press) != nullptr;
  }
  EXPECT_GE(peak, ElasticPress::kSettleAt);
  EXPECT_TRUE(effectWhileMoving);
  EXPECT_EQ(f.press->liftSpring().value(), 0);
  EXPECT_EQ(layerEffectOf(f.press), nullptr);
}

TEST(ElasticPress, DisabledIgnoresPressesAndHoverYetDragStillPulls) {
  PressFixture f;
  f.press->setPressEnabled(false);
  f.send(PointerEventType::down, {60, 24});
  EXPECT_FALSE(f.press->hasActivePointer());
  f.press->press(f.global({60, 24}));
  f.press->hover(true);
  f.clock->pumpUntilIdle();
  EXPECT_EQ(f.press->liftSpring().value(), 0);
  EXPECT_EQ(f.press->hoverSpring().value(), 0);
  // The drag ends at x = 260, beyond the right edge at 120 and also right of the point at 60, so
  // the pull is positive whichever of the two it is measured from.
  f.press->drag(f.global({60 + 200, 24}));
  f.clock->pumpUntilIdle();
  EXPECT_GT(f.press->pull().x(), 0);
}

// A right-button down does not claim the press. Once pointer 2 holds it, the down and up of
// pointer 3 change nothing; only pointer 2's own end lets go, and a cancel counts as one.
TEST(ElasticPress, OnlyTheFirstPrimaryPointerPresses) {
  PressFixture f;
  f.send(PointerEventType::down, {60, 24}, 1, Qt::RightButton);
  EXPECT_FALSE(f.press->hasActivePointer());
  f.send(PointerEventType::up, {60, 24}, 1);
  f.send(PointerEventType::down, {60, 24}, 2);
  EXPECT_TRUE(f.press->hasActivePointer());
  f.send(PointerEventType::down, {10, 10}, 3);
  f.send(PointerEventType::up, {10, 10}, 3);  // the second pointer is ignored
  EXPECT_TRUE(f.press->hasActivePointer());
  f.send(PointerEventType::cancel, {60, 24}, 2);
  EXPECT_FALSE(f.press->hasActivePointer());
}

TEST(ElasticPress, PullFromTheEdgesOrFromThePressPoint) {
  PressFixture f;
  // For a height of 48 the limit is 10.5 pixels.
  const double limit = 0.21875 * 48;
  f.press->setPullFromEdges(true);
  f.press->press(f.global({60, 24}));
  f.press->drag(f.global({100, 40}));  // inside: no pull
  f.clock->pumpUntilIdle();
  EXPECT_NEAR(f.press->pull().x(), 0, 1e-3);
  // This point is 30 past the right edge but 90 from the press point, so the expected value shows
  // which origin is in use.
  f.press->drag(f.global({120 + 30, 24}));
  f.clock->pumpUntilIdle();
  EXPECT_NEAR(f.press->pull().x(), rubberBand(30, limit), 1e-2);
  f.press->release();
  f.clock->pumpUntilIdle();
  f.press->setPullFromEdges(false);
  f.press->press(f.global({60, 24}));
  // Even a drag of 5000 pixels stays under the limit: the pull lies between 10.395 and 10.5,
  // approaching the limit without reaching it.
  f.press->drag(f.global({60 + 5000, 24}));
  f.clock->pumpUntilIdle();
  EXPECT_LT(f.press->pull().x(), limit);
  EXPECT_GT(f.press->pull().x(), 0.99 * limit);
}

TEST(ElasticPress, FollowersHearChangesAndMayNotChangeWhileTold) {
  PressFixture f;
  auto* inner = new QWidget(f.press->child());
  int told = 0;
  auto unsubscribe = ElasticPress::followPresses(inner, [&] { ++told; });
  EXPECT_EQ(f.press->followerCount(), 1u);
  f.press->press(f.global({60, 24}));
  f.clock->pump(16ms);
  f.clock->pump(16ms);
  EXPECT_GT(told, 0);
  EXPECT_GT(ElasticPress::pressOf(inner), 0);
  unsubscribe();
  EXPECT_EQ(f.press->followerCount(), 0u);

  // The variable is declared before it is assigned so that the callback can capture it and call
  // its own unsubscribe.
  ElasticPress::Unsubscribe self;
  self = ElasticPress::followPresses(inner, [&] { self(); });
  // The swell is still moving at this frame, so followers are told and the callback runs. Its
  // error passes out through the pump and the follower stays registered, which is why it is
  // removed once more below.
  EXPECT_THROW(f.clock->pump(16ms), std::logic_error);
  self();  // outside a notification it works
  EXPECT_EQ(f.press->followerCount(), 0u);
  QWidget alone;
  EXPECT_EQ(ElasticPress::pressOf(&alone), 0);
}

TEST(ElasticPress, PaintBoundsFollowEveryPressAbove) {
  PressFixture f;
  auto* inner = new QWidget(f.press->child());
  inner->setGeometry(0, 0, 20, 48);
  QWidget alone;
  alone.resize(30, 10);
  EXPECT_EQ(ElasticPress::paintBoundsOf(&alone), QRectF(0, 0, 30, 10));
  EXPECT_EQ(ElasticPress::paintBoundsOf(inner), QRectF(0, 0, 20, 48));
  f.press->press(f.global({60, 24}));
  f.clock->pumpUntilIdle();
  // The bounds are in the inner widget's own coordinates. The press grows by 16, 8 on each side,
  // which puts the left edge at -8, and the width scales to 20 × 136 / 120, about 22.67.
  const QRectF b = ElasticPress::paintBoundsOf(inner);
  EXPECT_NEAR(b.left(), -8, 0.05);  // the left edge moved out by half the growth
  EXPECT_NEAR(b.width(), 20 * 136.0 / 120.0, 0.05);
}

TEST(ElasticPress, ZeroSizedBoundsPaintPlainly) {
  PressFixture f;
  // Empty bounds yield no matrix. The lift still rises, but the widget is painted without a
  // transform or a layer.
  f.press->setBoundsOf([](const QWidget*) { return QRectF(0, 0, 0, 10); });
  f.press->press(f.global({0, 0}));
  f.clock->pump(16ms);
  f.clock->pump(16ms);
  EXPECT_GT(f.press->lift(), 0);
  EXPECT_TRUE(f.press->matrix().isIdentity());
  EXPECT_EQ(layerEffectOf(f.press), nullptr);
}

TEST(ElasticHover, LendsHoverToTheNearestPressAndGivesItBack) {
  PressFixture f;
  auto* hover = new ElasticHover(new QWidget(), f.press->child());
  hover->enter();
  hover->enter();  // already lending
  EXPECT_EQ(f.press->hoverCount(), 1);
  // Deleting a hover that is still lending must lower the count, or the press would stay swollen
  // with no pointer over it.
  delete hover;
  EXPECT_EQ(f.press->hoverCount(), 0);
}

}  // namespace
}  // namespace quorvex::ui

namespace quorvex::ui {
namespace {

TEST(ElasticButton, PressesSwellTheButtonAndStillTapIt) {
  ScopedVirtualClock clock;
  QWidget window;
  window.resize(300, 200);
  auto* surface = new PressSurface();
  int taps = 0;
  surface->setOnPressed([&] { ++taps; });
  surface->setMinimum({100, BoxConstraints::kInfinity, 40, BoxConstraints::kInfinity});
  auto* button = new ElasticButton(surface, &window);
  button->setGeometry(50, 50, 120, 48);
  window.show();
  QApplication::processEvents();
  // Qt's own mouse events reach the press through the gesture binding.
  const QPointF at = surface->mapToGlobal(QPointF(60, 24));
  QMouseEvent down(QEvent::MouseButtonPress, QPointF(60, 24), at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(surface, &down);
  EXPECT_TRUE(button->hasActivePointer());
  // The button is held for 100 ms of virtual time, enough for the lift to pass one half, before
  // the release is sent.
  clock->pumpFor(std::chrono::milliseconds(100));
  EXPECT_GT(button->lift(), 0.5);
  // On a release Qt names the released button but reports the buttons still held, which are none.
  QMouseEvent up(QEvent::MouseButtonRelease, QPointF(60, 24), at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(surface, &up);
  EXPECT_FALSE(button->hasActivePointer());
  clock->pumpUntilIdle();
  EXPECT_EQ(button->lift(), 0);

  // The press never joins the arena: the surface's own tap still wins.
  EXPECT_EQ(taps, 1);
}

}  // namespace
}  // namespace quorvex::ui

namespace quorvex::ui {
namespace {

// A bar button under the pointer goes with its page: the hover it lent is
// given back to nothing while the press is going.
TEST(ElasticHover, AHoveredChildGoesWithItsPressSafely) {
  ScopedVirtualClock clock;
  QWidget window;
  window.resize(300, 200);
  auto* press = new ElasticPress(new QWidget(), &window);
  press->setGeometry(50, 50, 120, 48);
  auto* hover = new ElasticHover(new QWidget(), press->child());
  hover->setGeometry(0, 0, 120, 48);
  window.show();
  QApplication::processEvents();
  const QPointF local(60, 24);
  QHoverEvent enter(QEvent::HoverEnter, local, hover->mapToGlobal(local), QPointF(-1, -1));
  QApplication::sendEvent(hover, &enter);
  // The count must really be lent at this point, otherwise the deletion below would prove nothing.
  ASSERT_TRUE(hover->lending());
  ASSERT_EQ(press->hoverCount(), 1);
  clock->pumpFor(std::chrono::milliseconds(50));
  QPointer<ElasticHover> watch(hover);
  // Qt deletes child widgets in the base widget's destructor, after the derived part is gone. The
  // hover must therefore not reach for the press when it gives its count back.
  delete press;
  EXPECT_TRUE(watch.isNull());
  // Running the remaining frames shows that no pending callback still refers to the deleted
  // widgets.
  clock->pumpUntilIdle();
}

}  // namespace
}  // namespace quorvex::ui

namespace quorvex::ui {
namespace {

// The pointer rests on a bar button's glyph when its page goes: the
// enter and leave Qt raises as the glyph is torn down reach the hover's
// region after the hover itself is gone (the sanitizers' build tells).
TEST(ElasticHover, AGlyphUnderThePointerGoesWithItsHoverQuietly) {
  ScopedVirtualClock clock;
  QWidget window;
  window.resize(300, 200);
  auto* press = new ElasticPress(new QWidget(), &window);
  press->setGeometry(50, 50, 120, 48);
  auto* glyph = new QWidget();
  auto* hover = new ElasticHover(glyph, press->child());
  hover->setGeometry(0, 0, 120, 48);
  glyph->setGeometry(0, 0, 120, 48);
  window.show();
  QApplication::processEvents();
  // Qt drops a move to where the pointer already is (a repeat of this test
  // left it there): come from off the glyph so that the enter is raised.
  QTest::mouseMove(window.windowHandle(), QPoint(5, 5));
  // The window point (110, 74) is (60, 24) inside the press, which starts at (50, 50), so the
  // pointer is now over the glyph.
  QTest::mouseMove(window.windowHandle(), QPoint(110, 74));
  QApplication::processEvents();
  ASSERT_TRUE(glyph->underMouse());
  ASSERT_TRUE(hover->lending());
  QPointer<ElasticHover> watch(hover);
  // Only the hover and its glyph go; the press stays alive so that its count can be read
  // afterwards.
  delete hover;
  EXPECT_TRUE(watch.isNull());
  EXPECT_EQ(press->hoverCount(), 0) << "the hover it lent is given back";
  clock->pumpUntilIdle();
}

}  // namespace
}  // namespace quorvex::ui
