/*
 * Checks the text measurer, which caches laid-out sizes and derives row heights from them. Counts
 * of layouts and cached entries tell a hit from a new layout. The last test checks that a scope
 * tells its watchers about a different measurer object only.
 */
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace quorvex::ui {
namespace {

TextStyle measureBodyStyle() { return textStyleOf(*Theme::fallback(), AppTextStyle::body); }

TEST(Measure, The513thDistinctTextEmptiesTheCacheFirst) {
  QWidget root;
  Measure m(&root, 1.0);
  const TextStyle style = measureBodyStyle();
  for (int i = 0; i < 512; ++i) m.computeTextSize(QString::number(i), style);
  EXPECT_EQ(m.cachedSizes(), 512u);
  EXPECT_EQ(m.layoutCount(), 512);
  m.computeTextSize(QStringLiteral("0"), style);  // a hit: no layout
  EXPECT_EQ(m.layoutCount(), 512);
  // A full cache is emptied before the new text goes in, so one entry remains. The text "0" then
  // needs a new layout: 512 + 1 + 1 = 514.
  m.computeTextSize(QStringLiteral("the 513th"), style);
  EXPECT_EQ(m.cachedSizes(), 1u);
  m.computeTextSize(QStringLiteral("0"), style);  // measured again
  EXPECT_EQ(m.layoutCount(), 514);
  EXPECT_EQ(m.cachedSizes(), 2u);
}

TEST(Measure, MaximumLinesAndStylesAreCachedApart) {
  QWidget root;
  Measure m(&root, 1.0);
  const TextStyle style = measureBodyStyle();
  // Explicit line breaks give three lines whatever the font, so a limit of one line must lower the
  // height.
  const QString text = QStringLiteral("one\ntwo\nthree");
  const QSizeF all = m.computeTextSize(text, style);
  const QSizeF one = m.computeTextSize(text, style, 1);
  EXPECT_EQ(m.layoutCount(), 2);
  EXPECT_LT(one.height(), all.height());
  TextStyle bigger = style;
  bigger.fontSize = *style.fontSize * 2;
  EXPECT_GT(m.computeTextSize(text, bigger, 1).height(), one.height());
  EXPECT_EQ(m.layoutCount(), 3);
}

TEST(Measure, RowHeightsNeverGoBelow56) {
  struct Case {
    double body, sub, one, two;
  };
  // A row is its text plus 20, but at least 56: 22 + 20 = 42 becomes 56, while the two-line row is
  // 22 + 20 + 20 = 62.
  const Case cases[] = {{22, 20, 56, 62}, {10, 10, 56, 56}, {40, 30, 60, 90}};
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(listRowHeightFor(c.body), c.one);
    EXPECT_DOUBLE_EQ(listTwoLineRowHeightFor(c.body, c.sub), c.two);
  }
  QWidget root;
  Measure m(&root, 0.5);
  EXPECT_GE(m.listRowHeight(), 56);
  EXPECT_GE(m.listTwoLineRowHeight(), 56);
  EXPECT_DOUBLE_EQ(m.listTitleHeight(), m.textHeight(AppTextStyle::body));
}

TEST(Measure, HeightsAreCachedPerStyleAndFollowTheScale) {
  QWidget root;
  Measure normal(&root, 1.0);
  Measure large(&root, 1.4);
  const double h = normal.textHeight(AppTextStyle::headline);
  // The count is taken after the first headline lookup, so the header height, which uses the same
  // style, must come from the cache.
  const int layouts = normal.layoutCount();
  EXPECT_DOUBLE_EQ(normal.cardHeaderHeight(), h);
  EXPECT_EQ(normal.layoutCount(), layouts);
  EXPECT_GT(large.textHeight(AppTextStyle::headline), h);
}

TEST(Measure, ScopeNotifiesOnANewMeasureObject) {
  QWidget root;
  QWidget leaf(&root);
  auto* scope = new MeasureScope(&root, Measure::of(&root, 1.0));
  int changes = 0;
  Scope<Measure>::watch(&leaf, &changes, [&] { ++changes; });
  Measure& first = MeasureScope::of(&leaf);
  scope->setValue(scope->value());
  EXPECT_EQ(changes, 0);
  // The new measurer is created while the scope still holds the old one, so their addresses
  // differ. The earlier reference is used only for its address.
  scope->setValue(Measure::of(&root, 1.2));
  EXPECT_EQ(changes, 1);
  EXPECT_NE(&MeasureScope::of(&leaf), &first);
}

}  // namespace
}  // namespace quorvex::ui
