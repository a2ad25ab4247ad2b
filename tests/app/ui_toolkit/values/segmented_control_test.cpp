/*
 * Drives a segmented control with synthetic pointer events under a virtual clock, and checks its
 * thumb geometry, its reports and its animations. The fixture puts the control in a themed window
 * and records what it reports; unless told otherwise it does not write a report back, so the test
 * decides when the selection moves. Animation time passes when a test pumps the clock, which is
 * created before the fixture and therefore outlives the widgets.
 */
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/press_surface.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/values/segmented_control.h"
#include "value_test_support.h"

#include <gtest/gtest.h>

namespace quorvex::ui {
namespace {

using namespace std::chrono_literals;
using values_test::pointerAt;

// Five segments 40 wide (inner 200) and an owner that may rebuild.
struct SegmentedFixture {
  QWidget window;
  SegmentedControl<int>* control;
  std::vector<int> taps;
  bool rebuilds = false;
  explicit SegmentedFixture(int selected, int n = 5, bool rtl = false) {
    window.resize(260, 60);
    if (rtl) window.setLayoutDirection(Qt::RightToLeft);
    new Theme(&window, ThemeData::make({.brightness = Brightness::light}));
    control = new SegmentedControl<int>(&window);
    std::vector<SegmentedControl<int>::Segment> segments;
    // Values are ten times the index, so mixing up the two would show: selecting 30 must choose
    // index 3.
    for (int i = 0; i < n; ++i) segments.push_back({i * 10, QString("Item %1").arg(i)});
    control->setSegments(segments);
    control->setSelected(selected);
    control->onChanged = [this](const int& v) {
      taps.push_back(v);
      if (rebuilds) control->setSelected(v);
    };
    control->setGeometry(0, 0, 208, 44);
    window.show();
  }
  void tapSegment(ScopedVirtualClock& clock, int index) {
    // Segment geometry is in the control's coordinates. It can be sent to the window unchanged
    // because the control sits at (0, 0).
    const QPointF at = QRectF(control->segment(index)->geometry()).center();
    pointerAt(&window, at, PointerEventType::down);
    pointerAt(&window, at, PointerEventType::up);
    clock->pumpUntilIdle();
  }
};

TEST(SegmentedControl, ThumbSitsUnderTheChosenSegment) {
  ScopedVirtualClock clock;
  SegmentedFixture f(30);
  EXPECT_EQ(f.control->chosenIndex(), 3);
  // Alignment runs from -1 to 1 across the segments: index 3 of 5 gives -1 + 2 * 3 / 4 = 0.5. The
  // thumb starts at 4 + 3 * 40 = 124.
  EXPECT_DOUBLE_EQ(f.control->shownAlignment(), 0.5);
  EXPECT_EQ(*f.control->thumbRect(), QRectF(124, 4, 40, 36));
  EXPECT_TRUE(f.control->segment(3)->enabled());  // chosen stays focusable

  SegmentedFixture rtl(0, 5, true);
  // Mirrored, index 0 takes the rightmost slot: 4 + 4 * 40 = 164.
  EXPECT_EQ(*rtl.control->thumbRect(), QRectF(164, 4, 40, 36));
  EXPECT_EQ(rtl.control->segment(0)->geometry(), QRect(164, 4, 40, 36));

  SegmentedFixture one(0, 1);
  EXPECT_EQ(*one.control->thumbRect(), QRectF(4, 4, 200, 36));
}

TEST(SegmentedControl, NoMatchShowsNoThumbAndEverySegmentReports) {
  ScopedVirtualClock clock;
  SegmentedFixture f(99);
  EXPECT_FALSE(f.control->chosenIndex().has_value());
  EXPECT_FALSE(f.control->thumbRect().has_value());
  // The selection stays at 99 throughout the loop, so no tap turns a segment into the chosen one,
  // which would stay silent.
  for (int i = 0; i < 5; ++i) f.tapSegment(clock, i);
  EXPECT_EQ(f.taps, (std::vector<int>{0, 10, 20, 30, 40}));
}

TEST(SegmentedControl, TapsReportOthersAndTheThumbMovesOnlyOnRebuild) {
  ScopedVirtualClock clock;
  SegmentedFixture f(0);
  f.tapSegment(clock, 0);
  EXPECT_TRUE(f.taps.empty());  // the chosen one calls nothing
  f.tapSegment(clock, 2);
  EXPECT_EQ(f.taps, std::vector<int>{20});
  EXPECT_DOUBLE_EQ(f.control->shownAlignment(), -1.0);
  f.control->setSelected(40);
  clock->pump();
  clock->pump(100ms);
  const double mid = f.control->shownAlignment();
  EXPECT_GT(mid, -1.0);
  EXPECT_LT(mid, 1.0);
  // Redirected from where it is, over a fresh 250 ms.
  f.control->setSelected(0);
  clock->pump();
  clock->pump(1ms);
  EXPECT_NEAR(f.control->shownAlignment(), mid, 0.05);
  // 201 ms after the redirect the thumb is still travelling; the next 60 ms carry it past 250 ms.
  clock->pump(200ms);
  EXPECT_GT(f.control->shownAlignment(), -1.0);
  clock->pump(60ms);
  EXPECT_DOUBLE_EQ(f.control->shownAlignment(), -1.0);
  EXPECT_DOUBLE_EQ(f.control->labelEmphasis(0), 1.0);
  EXPECT_DOUBLE_EQ(f.control->labelEmphasis(4), 0.0);
}

TEST(SegmentedControl, LabelStyleFadesLinearlyIn200ms) {
  ScopedVirtualClock clock;
  SegmentedFixture f(0);
  f.control->setSelected(10);
  clock->pump();
  clock->pump(100ms);
  EXPECT_NEAR(f.control->labelEmphasis(1), 0.5, 1e-6);
  EXPECT_NEAR(f.control->labelEmphasis(0), 0.5, 1e-6);
  clock->pump(100ms);
  EXPECT_DOUBLE_EQ(f.control->labelEmphasis(1), 1.0);
}

}  // namespace
}  // namespace quorvex::ui
