/*
 * Checks the sizing rules of the layout: column counts, card spacing, view modes by width, and the
 * guard time for core calls. The functions are given plain numbers and local enums, so no window
 * is needed, and the fixed values are checked at compile time.
 */
#include "app/common/layout_constants.h"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

// Stand-ins with the models' value order.
enum class TestViewMode { mobile, laptop, desktop };
enum class TestProxiesLayout { loose, standard, tight };

TEST(LayoutConstantsTest, GridColumns) {
  // Three cards and the two gaps between them need 3 * 320 + 2 * 16 = 992, which fits in 1000. The
  // count stays between 1 and 3 however narrow or wide the space is.
  EXPECT_EQ(getProfilesColumns(1000, 320, 16), 3);
  EXPECT_EQ(getProfilesColumns(200, 320, 16), 1);
  EXPECT_EQ(getProfilesColumns(700, 320, 16), 2);
  EXPECT_EQ(getProfilesColumns(5000, 320, 16), 3);
  // Zero card width and spacing must not lead to a division by zero.
  EXPECT_EQ(getProfilesColumns(100, 0, 0), 3);
  EXPECT_EQ(getProfilesColumns(0, 0, 0), 1);

  EXPECT_EQ(getProxiesColumns(TestProxiesLayout::loose, 300), 1);
  EXPECT_EQ(getProxiesColumns(TestProxiesLayout::standard, 300), 2);
  EXPECT_EQ(getProxiesColumns(TestProxiesLayout::tight, 300), 3);
  EXPECT_EQ(getProxiesColumns(TestProxiesLayout::loose, 1100), 4);
  EXPECT_EQ(getProxiesColumns(TestProxiesLayout::standard, 1100), 5);
  EXPECT_EQ(getProxiesColumns(TestProxiesLayout::tight, 1100), 6);
}

TEST(LayoutConstantsTest, CardSpacingAndViewModes) {
  EXPECT_DOUBLE_EQ(cardSpacingOf(TestViewMode::mobile, 1.0), 8);
  EXPECT_DOUBLE_EQ(cardSpacingOf(TestViewMode::laptop, 1.0), 12);
  EXPECT_DOUBLE_EQ(cardSpacingOf(TestViewMode::desktop, 1.0), 16);
  // A scale below 1 shrinks the spacing, but one above 1 does not widen it past 8.
  EXPECT_DOUBLE_EQ(cardSpacingOf(TestViewMode::mobile, 0.8), 7.2);
  EXPECT_DOUBLE_EQ(cardSpacingOf(TestViewMode::mobile, 1.5), 8);

  // Each upper bound belongs to the smaller mode: 600 is still index 0 and 840 still index 1.
  EXPECT_EQ(viewModeIndexForWidth(600), 0);
  EXPECT_EQ(viewModeIndexForWidth(601), 1);
  EXPECT_EQ(viewModeIndexForWidth(840), 1);
  EXPECT_EQ(viewModeIndexForWidth(841), 2);
}

TEST(LayoutConstantsTest, CoreGuardAndConstants) {
  using std::chrono::milliseconds;
  // The results fit timeout * count + 5000 ms with a count of 2 when none is given: 5000 * 3 +
  // 5000 = 20000.
  EXPECT_EQ(coreGuardFor(milliseconds(5000)), milliseconds(15000));
  EXPECT_EQ(coreGuardFor(milliseconds(5000), 3), milliseconds(20000));
  EXPECT_EQ(coreGuardFor(milliseconds(10000)), milliseconds(25000));
  EXPECT_EQ(coreGuardFor(milliseconds(2000), 6), milliseconds(17000));

  static_assert(kHeaderHeight == 32);
  static_assert(getCaptionButtonSize() == QSize(46, 32));
  static_assert(!mitmFeature);
}

}  // namespace
}  // namespace quorvex
