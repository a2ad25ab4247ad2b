#include "app/ui_toolkit/rows/animated_entries.h"

#include "rows_test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace quorvex::ui {
namespace {

using std::chrono::milliseconds;
using Keys = std::vector<QString>;

TEST(KeepLeaving, RemovedEntriesKeepTheirPlace) {
  EXPECT_EQ(keepLeaving({"a", "b", "c"}, {"a", "c"}), (Keys{"a", "b", "c"}));
  EXPECT_EQ(keepLeaving({"a", "b", "c"}, {"a", "b"}), (Keys{"a", "b", "c"}));
  // Everything replaced: the new first, the old after them.
  EXPECT_EQ(keepLeaving({"a", "b"}, {"x", "y"}), (Keys{"x", "y", "a", "b"}));
  EXPECT_EQ(keepLeaving({"a", "a", "b"}, {"b", "b"}), (Keys{"a", "b"}));
}

std::vector<AnimatedEntries::Entry> entriesOf(std::initializer_list<const char*> keys) {
  std::vector<AnimatedEntries::Entry> out;
  for (const char* k : keys) out.push_back({k, new rows_test::FixedRow(40)});
  return out;
}

void settle(VirtualFrameClock& clock) {
  clock.pumpFor(milliseconds(400));
  QCoreApplication::processEvents();
  clock.pump(milliseconds(1));
}

TEST(AnimatedEntries, LeavesInPlaceAndComesBackWithoutACopy) {
  ScopedVirtualClock clock;
  AnimatedEntries e(entriesOf({"a", "b", "c"}), true);
  e.resize(200, 120);
  EXPECT_EQ(e.transitions().positionOf("a"), ItemPosition::start);
  EXPECT_EQ(e.transitions().positionOf("c"), ItemPosition::end);

  e.setEntries(entriesOf({"a", "c"}));
  EXPECT_EQ(e.displayedKeys(), (Keys{"a", "b", "c"}));
  EXPECT_TRUE(e.transitions().isLeaving("b"));
  // The survivors close ranks at once; the leaving row keeps its corners.
  EXPECT_EQ(e.transitions().positionOf("c"), ItemPosition::end);
  EXPECT_EQ(e.transitions().positionOf("b"), ItemPosition::middle);
  clock->pumpFor(milliseconds(120));
  const double h = e.rowOf("b")->heightFactor();
  EXPECT_GT(h, 0);
  EXPECT_LT(h, 1);
  // Back before it is gone: it grows again from where it is, one row only.
  e.setEntries(entriesOf({"a", "b", "c"}));
  EXPECT_FALSE(e.transitions().isLeaving("b"));
  EXPECT_EQ(e.displayedKeys(), (Keys{"a", "b", "c"}));
  EXPECT_NEAR(e.rowOf("b")->heightFactor(), h, 0.05);
  settle(*clock);
  EXPECT_EQ(e.rowOf("b")->heightFactor(), 1);

  e.setEntries(entriesOf({"a", "b"}));
  EXPECT_EQ(e.transitions().positionOf("b"), ItemPosition::end);
  settle(*clock);
  EXPECT_EQ(e.displayedKeys(), (Keys{"a", "b"}));
  EXPECT_EQ(e.rowOf("c"), nullptr);
  EXPECT_EQ(e.transitions().controllerCount(), 1u);  // b, which came back; c went with its controller
}

TEST(UnfoldEntries, RowsSpreadFromUnderTheHeader) {
  const UnfoldLook first = unfoldLookAt(0, 0, 4), last = unfoldLookAt(0, 3, 4);
  EXPECT_DOUBLE_EQ(first.dy, -0.5);
  EXPECT_DOUBLE_EQ(last.dy, -3.5);
  EXPECT_EQ(unfoldLookAt(1, 3, 4).dy, 0);
  // Middle rows fade in first, outer rows last.
  EXPECT_GT(unfoldLookAt(0.5, 1, 4).opacity, unfoldLookAt(0.5, 0, 4).opacity);
  EXPECT_EQ(unfoldLookAt(1, 0, 4).opacity, 1);
}

}  // namespace
}  // namespace quorvex::ui
