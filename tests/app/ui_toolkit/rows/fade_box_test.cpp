#include "app/ui_toolkit/rows/fade_box.h"

#include "app/ui_toolkit/activity_presence.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/picture_run.h"

#include "rows_test_support.h"

#include <gtest/gtest.h>

namespace quorvex::ui {
namespace {

using std::chrono::milliseconds;

TEST(FadeBox, CrossFadesToANewChildWhichSeesItsFade) {
  ScopedVirtualClock clock;
  auto* a = new rows_test::FixedRow(20);
  FadeBox box(a);
  box.resize(100, 40);
  EXPECT_EQ(box.current(), a);
  box.setChild(a);  // the same child: nothing happens
  EXPECT_EQ(box.outgoing(), nullptr);
  auto* b = new rows_test::FixedRow(20);
  box.setChild(b);
  EXPECT_EQ(box.current(), b);
  EXPECT_EQ(box.outgoing(), a);
  EXPECT_EQ(ActivityPresence::maybeOf(b), &box.incoming());
  clock->pumpFor(milliseconds(150));
  EXPECT_GT(box.incomingValue(), 0);
  EXPECT_LT(box.outgoingValue(), 1);
  clock->pumpFor(milliseconds(200));
  EXPECT_EQ(box.incomingValue(), 1);
}

// A child replaced while the one before it still fades out (a bar item
// rebuilt twice within 300 ms): that one leaves the screen at once, not at
// the loop's next turn. Only the new child and the one it replaces show.
TEST(FadeScaleBox, ALayerLetGoLeavesTheScreenAtOnce) {
  ScopedVirtualClock clock;
  QWidget window;
  auto* box = new FadeScaleBox(new rows_test::FixedRow(20), Qt::AlignRight | Qt::AlignVCenter, &window);
  box->resize(100, 20);
  window.show();
  const auto shownLayers = [box] {
    int n = 0;
    for (QWidget* c : box->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) n += c->isVisible();
    return n;
  };
  auto* b = new rows_test::FixedRow(20);
  box->setChild(b);
  clock->pumpFor(milliseconds(100));
  auto* c = new rows_test::FixedRow(20);
  box->setChild(c);
  EXPECT_EQ(box->outgoing(), b);
  EXPECT_EQ(shownLayers(), 2);
  box->setChild(nullptr);
  EXPECT_EQ(box->outgoing(), c);
  EXPECT_EQ(shownLayers(), 1);
  clock->pumpFor(milliseconds(320));
  EXPECT_EQ(box->outgoing(), nullptr);
  EXPECT_EQ(shownLayers(), 0);
}

TEST(FadeScaleBox, ScalesFromFortyPercentAtTheEndEdge) {
  ScopedVirtualClock clock;
  FadeScaleBox box(new rows_test::FixedRow(20));
  box.resize(100, 20);
  auto* b = new rows_test::FixedRow(20);
  box.setChild(b);
  EXPECT_EQ(b->parentWidget()->width(), 40);   // 0.4 of 100 at the start
  EXPECT_EQ(b->parentWidget()->x(), 60);        // placed at the end edge
  clock->pumpFor(milliseconds(320));
  EXPECT_EQ(b->parentWidget()->width(), 100);
}

// In a picture run the switch, fixed time and all, is at its end at once:
// the picture shows the new child whole and the old one gone, with no
// frame to wait for.
TEST(FadeScaleBox, APictureRunShowsTheEndOfTheSwitchAtOnce) {
  ScopedVirtualClock clock;
  setPictureRun(true);
  FadeScaleBox box(new rows_test::FixedRow(20));
  box.resize(100, 20);
  auto* b = new rows_test::FixedRow(20);
  box.setChild(b);
  const bool animating = box.incoming().isAnimating();
  const double in = box.incomingValue();
  QWidget* out = box.outgoing();
  const int width = b->parentWidget()->width();
  setPictureRun(false);
  EXPECT_FALSE(animating);
  EXPECT_EQ(in, 1.0);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(width, 100);
}

TEST(MemoBuilder, EqualDependenciesKeepTheSameChild) {
  QWidget page;
  MemoBuilder memo({QVariant("title"), QVariant(3)}, [](QWidget*) { return new QWidget; }, &page);
  QWidget* first = memo.child();
  const int builds = memo.builds();
  memo.setDependencies({QVariant("title"), QVariant(3)});
  EXPECT_EQ(memo.child(), first);
  EXPECT_EQ(memo.builds(), builds);
  memo.setDependencies({QVariant("title"), QVariant(4)});
  EXPECT_NE(memo.child(), first);
  EXPECT_EQ(memo.builds(), builds + 1);
}

}  // namespace
}  // namespace quorvex::ui
