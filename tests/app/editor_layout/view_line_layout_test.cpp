/*
 * Compares the line layout, which maps lines to vertical positions and back, with a plain model
 * that adds up rows in a loop. A random run applies each change to both and compares the count,
 * the total height, every line's top and a sweep of lookups after each step. Two further cases fix
 * the exact results at the edges: empty and fully hidden layouts, positions outside the text,
 * measured against estimated rows, and invalid splices. Heights are rows times lineHeight, and a
 * hidden line adds nothing.
 */
#include "app/editor/range_error.h"
#include "app/editor/view/view_line_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace quorvex {
namespace {

// The plain model: rows and hidden flags per line, prefix sums by a loop.
struct PlainLayout {
  // The three lists run in parallel with one entry per line. An unmeasured line holds the current
  // estimate in `rows`, and a hidden one keeps its rows although prefix() skips them.
  std::vector<double> rows;
  std::vector<bool> hidden, measured;
  double estimate = 1;

  double prefix(std::size_t n) const {
    double s = 0;
    for (std::size_t i = 0; i < n; ++i) s += hidden[i] ? 0 : rows[i];
    return s;
  }
  // Finds the first line whose bottom lies below `row`. A hidden line ends where it starts, so the
  // search passes over it.
  std::int64_t lineAtRow(double row) const {
    const std::size_t n = rows.size();
    if (n == 0) return 0;
    const double total = prefix(n);
    if (row >= total) {
      row = total - 0.5;
    } else if (row < 0) {
      row = 0;
    }
    std::size_t pos = 0;
    while (pos < n && prefix(pos + 1) <= row) ++pos;
    // When all lines are hidden and the row was raised to 0, every prefix is 0 and the loop runs
    // to n; the minimum brings that back to the last line.
    return static_cast<std::int64_t>(std::min(pos, n - 1));
  }
};

TEST(LineLayout, followsAPlainPrefixSumThroughRandomChanges) {
  // A fixed seed, so that a failing step comes up again on the next run.
  std::mt19937 rng(20240611);
  ViewLineLayout layout;
  layout.lineHeight = 7;
  PlainLayout plain;
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  layout.reset(40);
  plain.rows.assign(40, 1);
  plain.hidden.assign(40, false);
  plain.measured.assign(40, false);
  for (int step = 0; step < 600; ++step) {
    const int n = static_cast<int>(plain.rows.size());
    switch (pick(0, 5)) {
      case 0: {  // splice
        // The start may equal n, which appends, and the removal never reaches past the end, so
        // each splice here is valid. Invalid ones are checked further down.
        const int start = pick(0, n);
        int removed = pick(0, n - start);
        int inserted = pick(0, 6);
        // Half of them one for one, as typing within lines splices.
        if (pick(0, 1) == 1) removed = inserted = pick(0, std::min(3, n - start));
        layout.splice(start, removed, inserted);
        plain.rows.erase(plain.rows.begin() + start, plain.rows.begin() + start + removed);
        plain.hidden.erase(plain.hidden.begin() + start, plain.hidden.begin() + start + removed);
        plain.measured.erase(plain.measured.begin() + start, plain.measured.begin() + start + removed);
        // New lines start at the current estimate, visible and unmeasured, even where they replace
        // measured or hidden ones.
        plain.rows.insert(plain.rows.begin() + start, inserted, plain.estimate);
        plain.hidden.insert(plain.hidden.begin() + start, inserted, false);
        plain.measured.insert(plain.measured.begin() + start, inserted, false);
        break;
      }
      case 1: {  // hides, ranges overlapping and running past the ends
        std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
        for (int r = pick(0, 3); r > 0; --r) {
          const int a = pick(-3, n + 2);
          ranges.emplace_back(a, a + pick(0, 8));
        }
        layout.setHiddenRanges(ranges);
        plain.hidden.assign(plain.rows.size(), false);
        for (auto [a, b] : ranges) {
          for (std::int64_t i = std::max<std::int64_t>(a, 0); i < std::min<std::int64_t>(b, n); ++i) plain.hidden[i] = true;
        }
        break;
      }
      case 2:
      case 3: {  // measurements
        if (n == 0) break;
        const int line = pick(0, n - 1);
        const int rows = pick(1, 4);
        const bool changed = layout.setRows(line, rows);
        // The result tells whether the row count differs from the one held before, even if that
        // was only an estimate or the line is hidden.
        EXPECT_EQ(changed, plain.rows[line] != rows);
        plain.rows[line] = rows;
        plain.measured[line] = true;
        break;
      }
      case 4: {  // estimates, some of them ignored
        const double values[] = {0.5, 1.25, 2, 0, -1, std::numeric_limits<double>::quiet_NaN()};
        const double e = values[pick(0, 5)];
        layout.setEstimate(e);
        // Zero, negative values and NaN all fail e > 0. An accepted estimate changes only the
        // lines that were never measured.
        if (e > 0 && e != plain.estimate) {
          plain.estimate = e;
          for (std::size_t i = 0; i < plain.rows.size(); ++i) {
            if (!plain.measured[i]) plain.rows[i] = e;
          }
        }
        break;
      }
      default:
        if (pick(0, 9) == 0) {
          layout.invalidateAll();
          // Measurements are forgotten and all lines go back to the estimate, but the hidden flags
          // stay as they are.
          plain.rows.assign(plain.rows.size(), plain.estimate);
          plain.measured.assign(plain.rows.size(), false);
        }
    }
    const std::size_t count = plain.rows.size();
    ASSERT_EQ(layout.lineCount(), static_cast<std::int64_t>(count));
    ASSERT_DOUBLE_EQ(layout.totalHeight(), plain.prefix(count) * 7);
    for (std::size_t i = 0; i <= count; ++i) ASSERT_DOUBLE_EQ(layout.lineTop(static_cast<std::int64_t>(i)), plain.prefix(i) * 7) << i;
    // Row counts are multiples of a quarter, so tops are multiples of 1.75. Starting at -10 in
    // steps of 3.5, no probe meets one, and rounding in y / 7 cannot change the answer.
    for (double y = -10; y < plain.prefix(count) * 7 + 20; y += 3.5) {
      ASSERT_EQ(layout.lineAt(y), plain.lineAtRow(y / 7)) << "y " << y << " step " << step;
    }
  }
}

TEST(LineLayout, edgeCasesOfLookups) {
  ViewLineLayout empty;
  EXPECT_EQ(empty.totalHeight(), 0);
  EXPECT_EQ(empty.lineTop(5), 0);
  EXPECT_EQ(empty.lineAt(30), 0);

  ViewLineLayout l;
  l.lineHeight = 10;
  l.reset(3);
  l.setHiddenRanges({{1, 2}});
  EXPECT_EQ(l.lineAt(10.0), 2);  // exactly on line 2's top
  EXPECT_EQ(l.lineAt(9.9), 0);
  EXPECT_EQ(l.nextVisible(1), 2);
  EXPECT_EQ(l.lineAt(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(l.lineAt(1e9), 2);
  EXPECT_EQ(l.lineTop(-4), 0);
  EXPECT_EQ(l.lineTop(3), l.totalHeight());

  // Leading hidden lines are stepped over; all hidden gives 0 rows.
  l.setHiddenRanges({{0, 2}});
  EXPECT_EQ(l.lineAt(-5), 2);
  l.setHiddenRanges({{-1, 10}});
  EXPECT_EQ(l.totalHeight(), 0);
  EXPECT_EQ(l.lineAt(4), 0);
  EXPECT_EQ(l.hiddenCount(), 3);

  // An empty list with nothing hidden leaves the tree clean.
  l.setHiddenRanges({});
  (void)l.totalHeight();
  l.setHiddenRanges({});
  EXPECT_FALSE(l.treeDirty());
}

TEST(LineLayout, measurementsEstimatesAndSplices) {
  ViewLineLayout l;
  l.lineHeight = 2;
  l.reset(4);
  EXPECT_FALSE(l.setRows(1, 1));  // unchanged, but measured now
  EXPECT_TRUE(l.isMeasured(1));
  l.setEstimate(3);
  EXPECT_EQ(l.rowsOf(1), 1);
  EXPECT_EQ(l.rowsOf(0), 3);

  // A hidden line's rows count only once it shows again.
  l.setHiddenRanges({{2, 3}});
  const double before = l.totalHeight();
  EXPECT_TRUE(l.setRows(2, 7));
  EXPECT_EQ(l.totalHeight(), before);
  l.setHiddenRanges({});
  EXPECT_EQ(l.totalHeight(), (3 + 1 + 7 + 3) * 2);

  // One for one: the line starts over at the estimate, unmeasured, visible.
  l.setHiddenRanges({{1, 2}});
  l.splice(1, 1, 1);
  EXPECT_EQ(l.hiddenCount(), 0);
  EXPECT_FALSE(l.isMeasured(1));
  EXPECT_EQ(l.rowsOf(1), 3);
  EXPECT_THROW(l.splice(3, 2, 0), RangeError);
  EXPECT_THROW(l.splice(-1, 0, 0), RangeError);
}

}  // namespace
}  // namespace quorvex
