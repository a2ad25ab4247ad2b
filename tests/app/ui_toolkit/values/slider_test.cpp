/*
 * Checks a slider's mapping between pointer position and value, its snapping, keyboard steps,
 * accessibility actions, press animation and handling of unusable numbers. The fixture plays the
 * owner: it writes each reported change back into the slider, and it logs changes and interaction
 * ends separately because an interaction can end without a change. Positions are given as shares
 * of the usable track and turned into window coordinates. Key events and accessibility actions
 * take effect synchronously, whereas drags pump the virtual clock between moves and then until
 * idle.
 */
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/values/slider.h"
#include "value_test_support.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorvex::ui {
namespace {

using namespace std::chrono_literals;
using values_test::pointerAt;

// NaN compares false with everything, so an ordinary min/max clamp can let it through; that makes
// it worth testing apart from infinity.
constexpr double kNoNumber = std::numeric_limits<double>::quiet_NaN();

// An owner that takes every reported value.
struct SliderFixture {
  QWidget window;
  Slider* slider;
  std::vector<double> changes, ends;
  explicit SliderFixture(double value, double min, double max, std::optional<int> divisions, bool rtl = false) {
    window.resize(300, 100);
    if (rtl) window.setLayoutDirection(Qt::RightToLeft);
    new Theme(&window, ThemeData::make({.brightness = Brightness::light}));
    slider = new Slider(&window);
    slider->setGeometry(0, 40, 204, 44);  // usable width 200
    slider->setRange(min, max);
    slider->setDivisions(divisions);
    slider->setValue(value);
    slider->setOnChanged([this](double v) {
      // This check runs for every change reported through the fixture, so tests need not repeat it
      // for the logged values.
      EXPECT_TRUE(std::isfinite(v));
      changes.push_back(v);
      slider->setValue(v);
    });
    slider->setOnChangeEnd([this](double v) { ends.push_back(v); });
    window.show();
  }
  // Share 0 is x = 2 and share 1 is x = 202. The y of 62 is the slider's vertical middle, 40 + 44
  // / 2. Since the slider's left edge is at 0, these x values also match thumbX().
  QPointF at(double share) const { return QPointF(2 + share * 200, 62); }
  void drag(ScopedVirtualClock& clock, double fromShare, double toShare) {
    pointerAt(&window, at(fromShare), PointerEventType::down);
    for (int i = 1; i <= 4; ++i) {
      clock->pump(8ms);
      // The fourth step lands exactly on toShare, so the release adds no further movement.
      pointerAt(&window, at(fromShare + (toShare - fromShare) * i / 4), PointerEventType::move);
    }
    pointerAt(&window, at(toShare), PointerEventType::up);
    clock->pumpUntilIdle();
  }
  void key(Qt::Key k) {
    // Sent directly to the slider, so the result does not depend on which widget has focus.
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(slider, &e);
  }
};

TEST(Slider, DragSnapsToDivisionsAndEndsOnce) {
  ScopedVirtualClock clock;
  SliderFixture f(0, 0, 100, 4);
  f.drag(clock, 0.1, 0.6);
  ASSERT_FALSE(f.changes.empty());
  // Four divisions make steps of 25. The drag ends at 60, which is 2.4 steps and snaps to 2, that
  // is 50.
  EXPECT_DOUBLE_EQ(f.changes.back(), 50);
  // The press ended one interaction as the drag took over; the drag the next.
  ASSERT_FALSE(f.ends.empty());
  EXPECT_DOUBLE_EQ(f.ends.back(), 50);
  EXPECT_FALSE(f.slider->pendingValue().has_value());
  EXPECT_DOUBLE_EQ(f.slider->activation(), 0.0);
}

TEST(Slider, DivisionsBelowOneAreContinuous) {
  for (int d : {0, -3}) {
    ScopedVirtualClock clock;
    SliderFixture f(0, 0, 100, d);
    f.drag(clock, 0.1, 0.37);
    ASSERT_FALSE(f.changes.empty());
    EXPECT_NEAR(f.changes.back(), 37, 1e-9) << d;
    EXPECT_EQ(f.slider->bubbleText(), std::nullopt);
    // Without divisions an arrow key moves a tenth of the range: 37 + 10 = 47.
    f.key(Qt::Key_Right);
    EXPECT_NEAR(f.changes.back(), 47, 1e-9) << d;
  }
}

TEST(Slider, ArrowKeysStepAndEndAndRightToLeftSwaps) {
  ScopedVirtualClock clock;
  SliderFixture f(0, 0, 100, 5);
  f.key(Qt::Key_Right);
  EXPECT_EQ(f.changes, std::vector<double>{20});
  EXPECT_EQ(f.ends, std::vector<double>{20});
  f.key(Qt::Key_Left);
  f.key(Qt::Key_Left);  // already at the start: nothing
  EXPECT_EQ(f.changes, (std::vector<double>{20, 0}));
  EXPECT_EQ(f.ends, (std::vector<double>{20, 0}));

  SliderFixture rtl(60, 0, 100, 5, true);
  // Right lowers the value by one step of 20, from 60 to 40. The fixture writes 40 back, so the
  // thumb is at share 0.4 from the right edge, which is 0.6 from the left: x = 122.
  rtl.key(Qt::Key_Right);
  EXPECT_EQ(rtl.changes, std::vector<double>{40});
  // Right-to-left: the start of the track is on the right.
  EXPECT_DOUBLE_EQ(rtl.slider->thumbX(), 2 + 0.6 * 200);
}

TEST(Slider, EmptyRangeYieldsMinForPointerAndKeys) {
  ScopedVirtualClock clock;
  SliderFixture f(7, 7, 7, 4);
  // With min equal to max the range has no width to divide by. Each position must resolve to 7,
  // which equals the current value and so is no change, but the interaction still ends.
  f.drag(clock, 0.2, 0.9);
  f.key(Qt::Key_Right);
  f.key(Qt::Key_Left);
  EXPECT_TRUE(f.changes.empty());
  for (double e : f.ends) EXPECT_DOUBLE_EQ(e, 7);
  EXPECT_FALSE(f.ends.empty());
  EXPECT_DOUBLE_EQ(f.slider->thumbX(), 2);
}

TEST(Slider, TapOnTheValueEndsWithoutChange) {
  ScopedVirtualClock clock;
  SliderFixture f(50, 0, 100, 4);
  pointerAt(&f.window, f.at(0.5), PointerEventType::down);
  clock->pump(120ms);  // past the press timeout: the press starts
  // Holding the pointer makes a value pending before release, even though it equals the current
  // one.
  EXPECT_TRUE(f.slider->pendingValue().has_value());
  pointerAt(&f.window, f.at(0.5), PointerEventType::up);
  clock->pumpUntilIdle();
  EXPECT_TRUE(f.changes.empty());
  EXPECT_EQ(f.ends, std::vector<double>{50});
}

TEST(Slider, NonFiniteInputsStayAtTheStartAndReportNothingBroken) {
  struct Case {
    double value, min, max;
  };
  for (const Case& c : {Case{kNoNumber, 0, 100}, Case{50, kNoNumber, 100}, Case{50, 0, INFINITY}, Case{INFINITY, 0, 1}}) {
    ScopedVirtualClock clock;
    SliderFixture f(c.value, c.min, c.max, 4);
    // An infinite value goes to the start and is not clamped to the maximum, which would put the
    // thumb at 202.
    EXPECT_DOUBLE_EQ(f.slider->thumbX(), 2);
    f.drag(clock, 0.1, 0.8);
    f.key(Qt::Key_Right);
    f.slider->grab();  // paints without a non-finite coordinate
    for (double e : f.ends) EXPECT_TRUE(std::isfinite(e));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(f.slider);
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->text(QAccessible::Value).contains("nan", Qt::CaseInsensitive));
  }
}

TEST(Slider, AccessibleValueAndSteps) {
  ScopedVirtualClock clock;
  SliderFixture f(25, 0, 100, std::nullopt);
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(f.slider);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::Slider);
  EXPECT_EQ(a->text(QAccessible::Value), "25%");
  QAccessibleActionInterface* actions = a->actionInterface();
  ASSERT_NE(actions, nullptr);
  // The descriptions announce the value each action would lead to, a tenth of the range away: 25 +
  // 10 and 25 - 10.
  EXPECT_EQ(actions->localizedActionDescription(QAccessibleActionInterface::increaseAction()), "35%");
  EXPECT_EQ(actions->localizedActionDescription(QAccessibleActionInterface::decreaseAction()), "15%");
  actions->doAction(QAccessibleActionInterface::increaseAction());
  EXPECT_EQ(f.changes, std::vector<double>{35});
  EXPECT_EQ(f.ends, std::vector<double>{35});

  // The end callback stays installed, so the unchanged count of ends shows that a missing change
  // callback silences it too.
  f.slider->setOnChanged(nullptr);  // disabled: no actions, no focus, no reports
  EXPECT_TRUE(actions->actionNames().isEmpty());
  EXPECT_TRUE(a->state().disabled);
  EXPECT_EQ(f.slider->focusPolicy(), Qt::NoFocus);
  f.drag(clock, 0.1, 0.9);
  f.key(Qt::Key_Right);
  EXPECT_EQ(f.changes.size(), 1u);
  EXPECT_EQ(f.ends.size(), 1u);
}

TEST(Slider, PressGrowsTheBubbleAndNarrowsTheThumbIn100ms) {
  ScopedVirtualClock clock;
  SliderFixture f(50, 0, 100, 4);
  f.slider->setLabel(QString("50%"));
  EXPECT_EQ(f.slider->bubbleText(), QString("50%"));
  pointerAt(&f.window, f.at(0.5), PointerEventType::down);
  clock->pump(100ms);  // press timeout
  clock->pump();
  // The empty pump starts the growth, so 50 ms is about half of it and the next 60 ms complete it.
  clock->pump(50ms);
  EXPECT_NEAR(f.slider->activation(), 0.5, 0.2);
  clock->pump(60ms);
  EXPECT_DOUBLE_EQ(f.slider->activation(), 1.0);
  // The bubble stands above the thumb, 10 above the slider's top.
  const std::optional<QRectF> bubble = f.slider->bubbleRect();
  ASSERT_TRUE(bubble.has_value());
  EXPECT_DOUBLE_EQ(bubble->bottom(), -10);
  EXPECT_DOUBLE_EQ(bubble->center().x(), f.slider->thumbX());
  QWidget* layer = nullptr;
  // The bubble lies outside the slider's own rectangle, where a child widget cannot paint, so it
  // is looked for as a separate visible child of the window that ends above the slider.
  for (QWidget* w : f.window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (w != f.slider && w->isVisible() && w->geometry().bottom() < f.slider->y()) layer = w;
  }
  ASSERT_NE(layer, nullptr);
  // QRect::bottom() is the last row inside the rectangle, hence the + 1. The expected edge is 40 -
  // 10 = 30 in window coordinates.
  EXPECT_NEAR(layer->geometry().bottom() + 1, f.slider->y() - 10, 1);
  f.window.grab();
  pointerAt(&f.window, f.at(0.5), PointerEventType::up);
  clock->pumpUntilIdle();
  EXPECT_DOUBLE_EQ(f.slider->activation(), 0.0);
  EXPECT_FALSE(f.slider->bubbleRect().has_value());
  // The layer is read again after the release, so it has to be hidden and kept, not deleted.
  EXPECT_FALSE(layer->isVisible());
}

}  // namespace
}  // namespace quorvex::ui
