/*
 * Checks the arithmetic of table columns: sharing out the width, dragging a boundary, remembering
 * text widths and placing the resize handles. Layout starts from fixed widths, lets the user's
 * widths override them and shares the rest by weight. A drag takes the laid-out widths and returns
 * a new map of user widths, which the tests lay over the old ones to see the result. Apart from
 * the handles, which are real widgets, the tests call plain functions.
 */
#include "app/ui_toolkit/rows/table_layout.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>

#include <cmath>

namespace quorvex::ui {
namespace {

TableColumn fixedCol(const char* id, double w) { return {id, id, w, 0, false}; }
// An empty width marks the column as flexible, and the weight then sets its share of what the
// fixed columns leave.
TableColumn flexCol(const char* id, double f) { return {id, id, std::nullopt, f, false}; }

void expectWidths(const std::vector<double>& got, const std::vector<double>& want) {
  // The size check must stop the helper here, since the loop indexes both vectors by the same
  // position.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << "column " << i;
}

TEST(TableWidths, SharesAndScales) {
  const std::vector<TableColumn> abc{fixedCol("a", 100), flexCol("b", 2), flexCol("c", 1)};
  // The fixed column leaves 600, split 2 to 1 into 400 and 200.
  expectWidths(tableColumnWidths(abc, {}, 700), {100, 400, 200});
  // With a at 640 only 60 is left, giving shares of 40 and 20. Both are raised to 48, the sum
  // becomes 736, and everything is scaled back to 700. The minimum applies before scaling, so a
  // final width can fall below 48.
  const double f = 700.0 / 736.0;
  expectWidths(tableColumnWidths(abc, {{"a", 640}}, 700), {640 * f, 48 * f, 48 * f});

  const std::vector<TableColumn> rec{fixedCol("time", 80), fixedCol("process", 140), flexCol("target", 1.3),
                                     flexCol("rule", 1)};
  expectWidths(tableColumnWidths(rec, {}, 600), {80, 140, 1.3 / 2.3 * 380, 1 / 2.3 * 380});
  expectWidths(tableColumnWidths(rec, {{"process", 400}}, 600), {80, 400, 1.3 / 2.3 * 120, 1 / 2.3 * 120});
  // 80 + 480 leaves 40 for two flexible columns. Each is raised to 48, so the sum is 656 and must
  // shrink to 600.
  const double g = 600.0 / 656.0;
  expectWidths(tableColumnWidths(rec, {{"process", 480}}, 600), {80 * g, 480 * g, 48 * g, 48 * g});
}

TEST(TableWidths, ZeroWeightsAndSumsNeverGiveNaN) {
  // Weights that sum to zero cannot be divided by, so the space is split evenly.
  expectWidths(tableColumnWidths({flexCol("a", 0), flexCol("b", 0)}, {}, 300), {150, 150});
  // Every column at 0 by the user and nothing flexible: nothing to scale.
  const auto w = tableColumnWidths({fixedCol("a", 0), fixedCol("b", 0)}, {{"a", 0}}, 300);
  for (double x : w) EXPECT_FALSE(std::isnan(x));
  expectWidths(w, {0, 0});
}

// Growing a column takes from the nearest one after it first: for +50, b gives 22 down to 48 and c
// gives the other 28. Shrinking stops at 48 too, so -100 on a 120 wide column moves only 72, all
// of it to the next column.
TEST(TableResize, DragsTakeFromNeighboursDownTo48) {
  const std::vector<TableColumn> cols{fixedCol("a", 150), fixedCol("b", 70), fixedCol("c", 120)};
  struct Case {
    std::vector<double> widths;
    int index;
    double delta;
    std::vector<double> want;
  } cases[] = {
      {{150, 70, 120}, 0, 50, {200, 48, 92}},
      {{100, 90, 200}, 0, 100, {200, 48, 142}},
      {{120, 100, 100}, 0, -100, {48, 172, 100}},
      {{150, 48, 48}, 0, 50, {150, 48, 48}},  // nothing left to take
  };
  for (const Case& c : cases) {
    const TableUserWidths user = resizedTableColumns(cols, c.widths, {}, c.index, c.delta);
    std::vector<double> got = c.widths;
    // The returned map need not name every column; one that is missing keeps its laid-out width.
    for (std::size_t i = 0; i < cols.size(); ++i)
      if (user.count(cols[i].id)) got[i] = user.at(cols[i].id);
    expectWidths(got, c.want);
    double total = 0, before = 0;
    for (std::size_t i = 0; i < got.size(); ++i) total += got[i], before += c.widths[i];
    // A drag only moves width between columns, so the table's total must not change.
    EXPECT_NEAR(total, before, 1e-9);
  }
}

TEST(TableResize, LastColumnOrOutOfRangeChangesNothing) {
  const std::vector<TableColumn> cols{fixedCol("a", 100), fixedCol("b", 100)};
  const TableUserWidths user{{"a", 100}};
  // Index 1 is the last column, with no neighbour to trade with; the others lie outside the table.
  // Both drag directions must return the user's map untouched.
  for (int index : {1, 2, -1, 99}) {
    EXPECT_EQ(resizedTableColumns(cols, {100, 100}, user, index, -30), user) << index;
    EXPECT_EQ(resizedTableColumns(cols, {100, 100}, user, index, 30), user) << index;
  }
}

// The remembered widths are the measured ones, for each font apart, also
// once the cache is past its bounds (texts and fonts alike).
TEST(TableTextAdvance, RemembersPerFontAndStaysExactPastItsBounds) {
  QFont small, large, bold;
  small.setPixelSize(11);
  large.setPixelSize(23);
  // Same pixel size as the small font, so a cache keyed by size alone would mix up their widths.
  bold.setPixelSize(11);
  bold.setBold(true);
  const QStringList texts{"12.3 MB/s", "0 B/s", "1.0 min", "", "WWWW iiii", "12.3 MB/s"};
  // The second round asks for texts already measured, so it checks remembered values.
  for (int round = 0; round < 2; ++round)
    for (const QFont& font : {small, large, bold})
      for (const QString& text : texts)
        EXPECT_EQ(tableTextAdvance(font, text), QFontMetricsF(font).horizontalAdvance(text))
            << text.toStdString() << " at " << font.pixelSize() << (font.bold() ? " bold" : "");
  for (std::size_t i = 0; i < kTableTextAdvanceTexts + 10; ++i) tableTextAdvance(small, QString::number(i) + " KB");
  for (std::size_t i = 0; i < kTableTextAdvanceFonts + 2; ++i) {
    QFont f;
    // Sizes from 30 up cannot coincide with the 11 and 23 used above, so each is a further font
    // for the cache.
    f.setPixelSize(int(30 + i));
    EXPECT_EQ(tableTextAdvance(f, "mmm"), QFontMetricsF(f).horizontalAdvance("mmm")) << f.pixelSize();
  }
  // Whether these entries were kept or dropped by now, the answers must equal a fresh measurement.
  for (const QFont& font : {small, large, bold})
    for (const QString& text : texts) EXPECT_EQ(tableTextAdvance(font, text), QFontMetricsF(font).horizontalAdvance(text));
}

TEST(TableResizer, HandlesCentreOnBoundariesAndMirrorInRtl) {
  std::vector<std::pair<int, double>> calls;
  const std::vector<TableColumn> cols{fixedCol("a", 100), fixedCol("b", 60), fixedCol("c", 40)};
  TableColumnResizer resizer(cols, {100, 60, 40}, {[&](int i, double d) { calls.emplace_back(i, d); }, {}, {}},
                             new QWidget);
  resizer.resize(200, 30);
  resizer.show();
  ASSERT_EQ(resizer.handles().size(), 2u);
  // The boundaries lie at 100 and 160, and a 12 wide handle centred on them starts at 94 and 154.
  // The last column's outer edge gets none.
  EXPECT_EQ(resizer.handles()[0]->geometry(), QRect(94, 0, 12, 30));
  EXPECT_EQ(resizer.handles()[1]->geometry(), QRect(154, 0, 12, 30));
  EXPECT_EQ(resizer.handles()[0]->cursor().shape(), Qt::SplitHCursor);

  resizer.setLayoutDirection(Qt::RightToLeft);
  EXPECT_EQ(resizer.handles()[0]->geometry(), QRect(94, 0, 12, 30));  // 200 - 94 - 12
  // Mirrored from 154: 200 - 154 - 12 = 34. No events are processed in between, so changing the
  // direction must move the handles at once.
  EXPECT_EQ(resizer.handles()[1]->geometry(), QRect(34, 0, 12, 30));

  // One column has no inner boundary, so there is nothing to drag.
  TableColumnResizer single({fixedCol("a", 100)}, {100}, {}, nullptr);
  EXPECT_TRUE(single.handles().empty());
}

}  // namespace
}  // namespace quorvex::ui
