/*
 * Keeps a row count and a flag byte per line in two parallel arrays, and sums the visible rows in
 * a Fenwick tree counted from 1. Small edits patch a current tree through add; bulk ones only set
 * treeDirty_, and prefix or lineAtRow has ensureTree rebuild it when next asked. Heights become
 * rows by dividing by lineHeight.
 */
#include "app/editor/view/view_line_layout.h"

#include "app/editor/range_error.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace quorvex {

namespace {

std::size_t at(std::int64_t i) { return static_cast<std::size_t>(i); }
std::int64_t lowBit(std::int64_t i) { return i & -i; }

}  // namespace

void ViewLineLayout::reset(Line count) {
  count_ = std::max<Line>(count, 0);
  rows_.assign(at(count_), estimate_);
  flags_.assign(at(count_), 0);
  hiddenCount_ = 0;
  treeDirty_ = true;
}

void ViewLineLayout::splice(Line start, Line removed, Line inserted) {
  if (start < 0 || removed < 0 || inserted < 0 || start + removed > count_) {
    throw RangeError("splice of lines " + std::to_string(start) + " + " + std::to_string(removed) +
                     " outside 0.." + std::to_string(count_));
  }
  for (Line i = start; i < start + removed; ++i) {
    if ((flags_[at(i)] & kHidden) != 0) --hiddenCount_;
  }
  if (removed == inserted) {
    // Typing within lines: the count stays, so the lines are reset in
    // place and the tree follows by point updates, not a full rebuild.
    for (Line i = start; i < start + inserted; ++i) {
      // A hidden line stands in the tree as 0, so resetting one of 3 rows to an estimate of 1 adds
      // 1, not -2.
      const double was = (flags_[at(i)] & kHidden) != 0 ? 0.0 : rows_[at(i)];
      rows_[at(i)] = estimate_;
      flags_[at(i)] = 0;
      if (!treeDirty_ && estimate_ != was) add(i, estimate_ - was);
    }
    return;
  }
  const Line n = count_ + inserted - removed;
  std::vector<double> rows(at(n));
  std::vector<std::uint8_t> flags(at(n));
  std::copy_n(rows_.begin(), start, rows.begin());
  std::copy_n(flags_.begin(), start, flags.begin());
  std::fill_n(rows.begin() + start, inserted, estimate_);
  std::fill_n(flags.begin() + start, inserted, std::uint8_t{0});
  std::copy(rows_.begin() + start + removed, rows_.end(), rows.begin() + start + inserted);
  std::copy(flags_.begin() + start + removed, flags_.end(), flags.begin() + start + inserted);
  rows_ = std::move(rows);
  flags_ = std::move(flags);
  count_ = n;
  treeDirty_ = true;
}

void ViewLineLayout::setHiddenRanges(const std::vector<std::pair<Line, Line>>& ranges) {
  if (hiddenCount_ == 0 && ranges.empty()) return;
  for (auto& f : flags_) f &= static_cast<std::uint8_t>(~kHidden);
  hiddenCount_ = 0;
  for (auto [start, end] : ranges) {
    end = std::min(end, count_);
    for (Line i = std::max<Line>(start, 0); i < end; ++i) {
      if ((flags_[at(i)] & kHidden) == 0) {
        flags_[at(i)] |= kHidden;
        ++hiddenCount_;
      }
    }
  }
  treeDirty_ = true;
}

bool ViewLineLayout::setRows(Line line, std::int64_t rows) {
  if (line < 0 || line >= count_) return false;
  // Marked even when the count matches, so that a later setEstimate leaves the line alone.
  flags_[at(line)] |= kMeasured;
  const double diff = static_cast<double>(rows) - rows_[at(line)];
  if (diff == 0) return false;
  rows_[at(line)] = static_cast<double>(rows);
  // A hidden line's new rows stay out of the tree until setHiddenRanges shows the line and marks
  // the tree dirty.
  if ((flags_[at(line)] & kHidden) != 0 || treeDirty_) return true;
  add(line, diff);
  return true;
}

void ViewLineLayout::setEstimate(double rows) {
  if (!(rows > 0) || !std::isfinite(rows) || rows == estimate_) return;
  estimate_ = rows;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if ((flags_[i] & kMeasured) == 0) rows_[i] = rows;
  }
  treeDirty_ = true;
}

void ViewLineLayout::invalidateAll() {
  for (auto& f : flags_) f &= static_cast<std::uint8_t>(~kMeasured);
  std::fill(rows_.begin(), rows_.end(), estimate_);
  treeDirty_ = true;
}

double ViewLineLayout::lineTop(Line line) { return prefix(std::clamp<Line>(line, 0, count_)) * lineHeight; }

ViewLineLayout::Line ViewLineLayout::lineAt(double y) { return lineAtRow(y / lineHeight); }

ViewLineLayout::Line ViewLineLayout::nextVisible(Line line) {
  if (line < 0) {
    line = 0;
  } else if (line >= count_) {
    line = count_ - 1;
  }
  if (count_ > 0 && (flags_[at(line)] & kHidden) != 0) return lineAtRow(prefix(line) + 0.5);
  return line;
}

double ViewLineLayout::prefix(Line n) {
  ensureTree();
  double sum = 0;
  while (n > 0) {
    sum += tree_[at(n)];
    n -= lowBit(n);
  }
  return sum;
}

ViewLineLayout::Line ViewLineLayout::lineAtRow(double row) {
  if (count_ == 0) return 0;
  ensureTree();
  const double total = prefix(count_);
  if (row >= total) {
    row = total - 0.5;
  } else if (row < 0) {
    row = 0;
  }
  Line step = 1;
  while (step * 2 <= count_) step *= 2;
  Line pos = 0;
  while (step > 0) {
    if (pos + step <= count_ && tree_[at(pos + step)] <= row) {
      pos += step;
      row -= tree_[at(pos)];
    }
    step /= 2;
  }
  return std::min(pos, count_ - 1);
}

void ViewLineLayout::ensureTree() {
  if (!treeDirty_) return;
  tree_.assign(at(count_ + 1), 0.0);
  for (Line i = 0; i < count_; ++i) {
    if ((flags_[at(i)] & kHidden) == 0) tree_[at(i + 1)] += rows_[at(i)];
  }
  for (Line i = 1; i <= count_; ++i) {
    // Ascending order matters: a node's sum must be complete before it is passed on to its parent.
    const Line j = i + lowBit(i);
    if (j <= count_) tree_[at(j)] += tree_[at(i)];
  }
  treeDirty_ = false;
}

void ViewLineLayout::add(Line line, double delta) {
  for (Line i = line + 1; i <= count_; i += lowBit(i)) tree_[at(i)] += delta;
}

}  // namespace quorvex
