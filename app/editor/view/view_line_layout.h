// The vertical geometry of the code field: rows per line (1 when not
// wrapping; measured or estimated when wrapping), lines hidden inside
// folds, and from that where a line starts and which line lies at a
// height, in O(log n) over a Fenwick tree that is rebuilt lazily after
// bulk changes.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace quorvex {

class ViewLineLayout {
 public:
  using Line = std::int64_t;

  double lineHeight = 1;

  void reset(Line count);
  // Replaces `removed` lines at `start` by `inserted` fresh ones (visible,
  // unmeasured). A range outside the lines is a RangeError.
  void splice(Line start, Line removed, Line inserted);
  // Exactly the lines of the ranges [start, end) are hidden afterwards.
  void setHiddenRanges(const std::vector<std::pair<Line, Line>>& ranges);
  // Stores a measured row count; true when the stored value changed.
  bool setRows(Line line, std::int64_t rows);
  // Rows of unmeasured lines; values not above 0 (NaN too) and repeats are ignored.
  void setEstimate(double rows);
  void invalidateAll();

  double totalHeight() { return prefix(count_) * lineHeight; }
  double lineTop(Line line);
  Line lineAt(double y);
  Line nextVisible(Line line);

  Line lineCount() const { return count_; }
  bool isHidden(Line line) const { return (flags_[static_cast<std::size_t>(line)] & kHidden) != 0; }
  bool isMeasured(Line line) const { return (flags_[static_cast<std::size_t>(line)] & kMeasured) != 0; }
  double rowsOf(Line line) const { return rows_[static_cast<std::size_t>(line)]; }
  double estimate() const { return estimate_; }
  Line hiddenCount() const { return hiddenCount_; }
  bool treeDirty() const { return treeDirty_; }

 private:
  static constexpr std::uint8_t kHidden = 1;
  static constexpr std::uint8_t kMeasured = 2;

  double prefix(Line n);
  Line lineAtRow(double row);
  void ensureTree();
  void add(Line line, double delta);

  std::vector<double> rows_;
  std::vector<std::uint8_t> flags_;
  std::vector<double> tree_ = std::vector<double>(1, 0.0);
  bool treeDirty_ = false;
  Line count_ = 0;
  double estimate_ = 1;
  Line hiddenCount_ = 0;
};

}  // namespace quorvex
