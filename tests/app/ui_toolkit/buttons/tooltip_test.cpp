/*
 * Pins down where a tooltip box is placed, how it looks, and when it appears and goes, from the
 * pure placement and size functions up to widgets that create tooltips on demand. Tests that
 * depend on delays hold a virtual clock and pump it by exact amounts, so no real time passes.
 * Pointer input is synthesised and sent straight to the target widget. Tests of cut text instead
 * run the Qt event loop, because a cut report is applied later than it is made. Live tooltip and
 * overlay counts are process-wide, so they are compared with a baseline read at the start of the
 * test.
 */
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/buttons/tooltip.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/theme.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPointingDevice>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quorvex::ui {
namespace {

using namespace std::chrono_literals;

// The box is centred on the target's x and its near edge stays 24 from the target's y. With target
// (400, 200) and a 120 by 28 box, x is 400 - 60 = 340, and y is 200 + 24 = 224 below or 200 - 24 -
// 28 = 148 above. A margin of 10 holds at the edges: at x 790 the left is clamped to 800 - 10 -
// 120 = 670. Where neither side fits in a height of 60, the preferred 54 is pulled back to 60 - 10
// = 50.
TEST(TooltipPlacement, BelowAboveAndHorizontalClamp) {
  struct Case {
    const char* name;
    QSizeF overlay;
    QSizeF box;
    QPointF target;
    bool preferBelow;
    // Expected top-left corner of the box, in the overlay's coordinates. An overlay no wider than
    // the box plus both margins ignores the target's x and centres the box: (135 - 120) / 2 = 7.5.
    QPointF at;
  };
  const QSizeF o(800, 400), b(120, 28);
  const Case cases[] = {
      {"no room below goes above", o, b, {400, 380}, true, {340, 328}},
      {"right edge clamps the left", o, b, {790, 100}, true, {670, 124}},
      {"left edge clamps to the margin", o, b, {5, 100}, true, {10, 124}},
      {"both fit, preferBelow false", o, b, {400, 200}, false, {340, 148}},
      {"both fit, preferBelow true", o, b, {400, 200}, true, {340, 224}},
      {"neither fits, preferBelow true", QSizeF(800, 60), b, {400, 30}, true, {340, 50}},
      {"narrow overlay centres", QSizeF(135, 400), b, {20, 100}, true, {7.5, 124}},
      {"overlay exactly box + 20 centres", QSizeF(140, 400), b, {130, 100}, true, {10, 124}},
      {"600 overlay, target 20 from bottom", QSizeF(800, 600), QSizeF(120, 30), {400, 580}, true, {340, 526}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tooltipPosition(c.overlay, c.box, c.target, c.preferBelow), c.at);
  }
}

TEST(TooltipLook, BoxByBrightness) {
  EXPECT_EQ(tooltipLookOf(Brightness::light).fill.toArgb(), 0xE6616161u);
  EXPECT_EQ(tooltipLookOf(Brightness::light).text, kWhite);
  EXPECT_EQ(tooltipLookOf(Brightness::dark).fill.toArgb(), 0xE6FFFFFFu);
  EXPECT_EQ(tooltipLookOf(Brightness::dark).text, kBlack);
  EXPECT_EQ(tooltipTextStyle(*ThemeData::make()).fontSize, 12);
  // Width gains 16 and height gains 8, but the height never drops below 24: 10 + 8 = 18 is raised
  // to 24, while 18 + 8 = 26 stands.
  EXPECT_EQ(tooltipBoxSize(QSizeF(40, 10)), QSizeF(56, 24));
  EXPECT_EQ(tooltipBoxSize(QSizeF(40, 18)), QSizeF(56, 26));
}

// A shown window with a dark theme and one target whose centre is (140, 70). The window owns the
// target, yet a test may delete the target early because a destroyed child removes itself from its
// parent.
struct TooltipWindow {
  QWidget window;
  QWidget* target;
  TooltipWindow() {
    window.resize(400, 200);
    new Theme(&window, ThemeData::make({.brightness = Brightness::dark}));
    target = new QWidget(&window);
    target->setGeometry(100, 50, 80, 40);
    window.show();
  }
  void enter() {
    // The same point in three coordinate systems: (10, 10) in the target is (110, 60) in the
    // window, as the target sits at (100, 50).
    QEnterEvent e(QPointF(10, 10), QPointF(110, 60), target->mapToGlobal(QPointF(10, 10)));
    QApplication::sendEvent(target, &e);
  }
  void leave() {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(target, &e);
  }
  void press() {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(10, 10), target->mapToGlobal(QPointF(10, 10)), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
  }
};

TEST(Tooltip, ShowsAtOnceOnEntryFadesInAndHidesAfterTheLeaveDelay) {
  // Declared before the window so that it is destroyed after it, and the widgets never outlive the
  // clock that drives them.
  ScopedVirtualClock clock;
  TooltipWindow w;
  auto* t = new Tooltip(w.target, "Refresh");
  EXPECT_EQ(t->overlay(), nullptr);
  EXPECT_EQ(w.target->accessibleDescription(), "Refresh");
  w.enter();
  ASSERT_NE(t->overlay(), nullptr);
  EXPECT_TRUE(t->isShown());
  EXPECT_TRUE(t->overlay()->isVisible());
  EXPECT_EQ(t->overlay()->look().fill.toArgb(), 0xE6FFFFFFu);  // dark theme
  clock->pumpFor(100ms);
  EXPECT_GT(t->opacity(), 0.0);
  EXPECT_LT(t->opacity(), 1.0);  // fading in over 150 ms
  clock->pumpFor(100ms);
  EXPECT_DOUBLE_EQ(t->opacity(), 1.0);
  // Placed below the target's centre (140, 70) in the window: top 94.
  EXPECT_EQ(t->overlay()->geometry().top(), w.window.mapToGlobal(QPoint(0, 94)).y());

  w.leave();
  // One millisecond short of the 100 ms leave delay. The entry that follows must cancel the
  // pending hide, since the next 200 ms run well past its deadline.
  clock->pumpFor(99ms);
  EXPECT_TRUE(t->isShown());
  w.enter();  // back in time: stays
  clock->pumpFor(200ms);
  EXPECT_TRUE(t->isShown());
  w.leave();
  clock->pumpFor(100ms);
  EXPECT_FALSE(t->isShown());
  // The shown state ends with the delay, but the overlay's visibility is checked only once the
  // remaining animation has run out.
  clock->pumpUntilIdle();
  EXPECT_FALSE(t->overlay()->isVisible());
}

TEST(Tooltip, APressDismissesAndEmptyOrExcludedMessagesDescribeNothing) {
  ScopedVirtualClock clock;
  TooltipWindow w;
  auto* t = new Tooltip(w.target, "Copy");
  w.enter();
  w.press();
  EXPECT_FALSE(t->isShown());
  // Destroying the tooltip also takes back the accessible description it gave the target.
  delete t;
  EXPECT_EQ(w.target->accessibleDescription(), "");

  auto* empty = new Tooltip(w.target, "");
  w.enter();
  EXPECT_EQ(empty->overlay(), nullptr);
  EXPECT_EQ(w.target->accessibleDescription(), "");
  delete empty;

  // Exclusion affects only the accessible description; the box still appears on entry.
  auto* excluded = new Tooltip(w.target, "Hidden", {.excludeFromSemantics = true});
  EXPECT_EQ(w.target->accessibleDescription(), "");
  w.enter();
  EXPECT_TRUE(excluded->isShown());
}

TEST(Tooltip, ALongPressShowsTheBoxAndItStays1500msAfterRelease) {
  ScopedVirtualClock clock;
  TooltipWindow w;
  auto* t = new Tooltip(w.target, "Sync now");
  // Presses made from a touch screen.
  const QPointingDevice finger("finger", 77, QInputDevice::DeviceType::TouchScreen, QPointingDevice::PointerType::Finger,
                               QInputDevice::Capability::Position, 1, 0);
  const QPointF at(5, 5);
  // The device passed last is what marks this press as touch. It starts the wait for a long press,
  // whereas the mouse press in the test above dismisses the box.
  QMouseEvent begin(QEvent::MouseButtonPress, at, w.target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier, &finger);
  QMouseEvent end(QEvent::MouseButtonRelease, at, w.target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                  Qt::NoModifier, &finger);
  QApplication::sendEvent(w.target, &begin);
  clock->pumpFor(400ms);
  EXPECT_FALSE(t->isShown());
  // 550 ms after the press in total, so the long-press threshold lies between 400 and 550 ms.
  clock->pumpFor(150ms);
  EXPECT_TRUE(t->isShown());
  QApplication::sendEvent(w.target, &end);
  w.leave();  // a leave does not cut the stay short
  // Far beyond the 100 ms leave delay, so a leave that started the usual hide would fail here. The
  // next step brings the total to 1550 ms, past the 1500 ms stay.
  clock->pumpFor(1450ms);
  EXPECT_TRUE(t->isShown());
  clock->pumpFor(100ms);
  EXPECT_FALSE(t->isShown());

  // A touch released before the long press shows nothing.
  QApplication::sendEvent(w.target, &begin);
  clock->pumpFor(300ms);
  QApplication::sendEvent(w.target, &end);
  // 900 ms after the press, so a long-press timer still running after the release would have shown
  // the box by now.
  clock->pumpFor(600ms);
  EXPECT_FALSE(t->isShown());
}

TEST(Tooltip, ATargetThatGoesClosesTheBoxAndItsTimers) {
  ScopedVirtualClock clock;
  TooltipWindow w;
  const int live = Tooltip::liveCount();
  new Tooltip(w.target, "Gone soon");
  w.enter();
  w.leave();  // a hide timer is pending
  delete w.target;
  EXPECT_EQ(Tooltip::liveCount(), live);
  clock->pumpFor(300ms);  // nothing left to fire into
  EXPECT_EQ(clock->pendingTimers(), 0u);
}

TEST(TooltipText, CutReportsOfOneFrameRebuildOnceAndADestroyedTextIsNotTouched) {
  auto* t = new TooltipText(new StyledText("Some long text"));
  // Reports are only recorded until the event loop runs. Three of them collapse into one rebuild
  // that uses the last value.
  t->handleCut(true);
  t->handleCut(false);
  t->handleCut(true);
  EXPECT_EQ(t->rebuilds(), 0);
  QApplication::processEvents();
  EXPECT_EQ(t->rebuilds(), 1);
  EXPECT_TRUE(t->isCut());
  ASSERT_NE(t->tooltip(), nullptr);
  EXPECT_FALSE(t->tooltip()->options().preferBelow);
  EXPECT_EQ(t->tooltip()->message(), "Some long text");
  t->handleCut(true);  // the same value: nothing to rebuild
  QApplication::processEvents();
  EXPECT_EQ(t->rebuilds(), 1);
  t->handleCut(false);
  QApplication::processEvents();
  EXPECT_EQ(t->tooltip(), nullptr);

  auto* gone = new TooltipText(new StyledText("x"));
  gone->handleCut(true);
  delete gone;
  QApplication::processEvents();  // the deferred apply is dropped with it
  delete t;
}

TEST(TooltipLabel, ShowsATooltipOnlyOnceThePaintFindsItCut) {
  QWidget window;
  new Theme(&window, ThemeData::make());
  auto* label = new TooltipLabel("A label with quite a few words in it", std::nullopt, 1, &window);
  window.resize(400, 40);
  label->setGeometry(0, 0, 400, 30);
  QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
  // Rendering forces a paint without showing the window, and the paint is what measures whether
  // the text is cut. The event loop must then run before the label acts on the result.
  window.render(&image);
  QApplication::processEvents();
  EXPECT_FALSE(label->isCut());
  EXPECT_EQ(label->tooltip(), nullptr);

  label->setGeometry(0, 0, 60, 30);
  window.render(&image);
  QApplication::processEvents();
  EXPECT_TRUE(label->isCut());
  ASSERT_NE(label->tooltip(), nullptr);
  EXPECT_EQ(label->tooltip()->message(), "A label with quite a few words in it");
}

TEST(HoverTooltip, ThousandRowsMakeNoTooltipUntilOneIsEntered) {
  ScopedVirtualClock clock;
  QWidget window;
  new Theme(&window, ThemeData::make());
  window.resize(200, 400);
  // Baselines for the process-wide counters, so tooltips from elsewhere do not disturb the
  // comparison.
  const int live = Tooltip::liveCount(), overlays = Tooltip::overlaysMade();
  std::vector<QWidget*> rows;
  std::vector<HoverTooltip*> tips;
  for (int i = 0; i < 1000; ++i) {
    auto* row = new QWidget(&window);
    // Rows share 20 positions, so row 7 and row 27 both sit at y 140. The overlap is harmless
    // because the events go directly to the chosen row.
    row->setGeometry(0, i % 20 * 20, 200, 20);
    rows.push_back(row);
    tips.push_back(new HoverTooltip(row, QString("Row %1").arg(i)));
  }
  window.show();
  EXPECT_EQ(Tooltip::liveCount(), live);
  EXPECT_EQ(Tooltip::overlaysMade(), overlays);
  // The description is there before any tooltip exists, so assistive technology does not depend on
  // hovering.
  EXPECT_EQ(rows[7]->accessibleDescription(), "Row 7");

  QEnterEvent e(QPointF(5, 5), QPointF(5, 5), rows[7]->mapToGlobal(QPointF(5, 5)));
  QApplication::sendEvent(rows[7], &e);
  EXPECT_EQ(Tooltip::liveCount(), live + 1);
  ASSERT_TRUE(tips[7]->hovered());
  EXPECT_TRUE(tips[7]->tooltip()->isShown());
  EXPECT_EQ(Tooltip::overlaysMade(), overlays + 1);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(rows[7], &leave);
  clock->pumpFor(300ms);
  EXPECT_TRUE(tips[7]->hovered());  // stays a tooltip after the pointer leaves
  EXPECT_EQ(rows[7]->accessibleDescription(), "Row 7");
}

}  // namespace
}  // namespace quorvex::ui
