/*
 * Keeps the last 20 finite pointer positions in a ring and derives a velocity from the newest
 * unbroken run of them. velocity() fits a quadratic in time to x and to y separately and takes the
 * slope at the newest sample, so a pointer that speeds up or slows down is judged by its latest
 * motion.
 */
#include "app/ui_toolkit/velocity_tracker.h"

#include <cmath>
#include <vector>

namespace quorvex::ui {
namespace {

// Slope at t = 0 of the least-squares quadratic through (t, v).
bool quadraticSlope(const std::vector<double>& t, const std::vector<double>& v, double* slope) {
  double s[5] = {0, 0, 0, 0, 0};
  double r[3] = {0, 0, 0};
  for (std::size_t i = 0; i < t.size(); ++i) {
    double p = 1.0;
    for (int k = 0; k < 5; ++k) {
      s[k] += p;
      if (k < 3) r[k] += p * v[i];
      p *= t[i];
    }
  }
  // Normal equations for c0 + c1 t + c2 t^2.
  double a[3][4] = {{s[0], s[1], s[2], r[0]}, {s[1], s[2], s[3], r[1]}, {s[2], s[3], s[4], r[2]}};
  // Gauss-Jordan elimination clears each column above and below its pivot, so the slope can be
  // read from the middle row alone.
  for (int col = 0; col < 3; ++col) {
    int pivot = col;
    for (int row = col + 1; row < 3; ++row)
      if (std::abs(a[row][col]) > std::abs(a[pivot][col])) pivot = row;
    // No usable pivot means the times cannot fix a quadratic, as when fewer than three of them
    // differ.
    if (std::abs(a[pivot][col]) < 1e-12) return false;
    for (int k = 0; k < 4; ++k) std::swap(a[col][k], a[pivot][k]);
    for (int row = 0; row < 3; ++row) {
      if (row == col) continue;
      const double f = a[row][col] / a[col][col];
      for (int k = col; k < 4; ++k) a[row][k] -= f * a[col][k];
    }
  }
  *slope = a[1][3] / a[1][1];
  return std::isfinite(*slope);
}

}  // namespace

void VelocityTracker::addPosition(Duration time, QPointF position) {
  if (!std::isfinite(position.x()) || !std::isfinite(position.y())) return;
  // Advanced before the write, so index_ names the newest sample; a full ring overwrites its
  // oldest.
  index_ = (index_ + 1) % kHistorySize;
  samples_[static_cast<std::size_t>(index_)] = Sample{time, position};
  if (count_ < kHistorySize) ++count_;
}

QPointF VelocityTracker::velocity() const {
  if (count_ == 0) return {};
  std::vector<double> t, x, y;
  const Sample& newest = samples_[static_cast<std::size_t>(index_)];
  Duration previous = newest.time;
  for (int i = 0; i < count_; ++i) {
    const Sample& s = samples_[static_cast<std::size_t>((index_ - i + kHistorySize) % kHistorySize)];
    const Duration age = newest.time - s.time;
    const Duration gap = previous - s.time;
    // Stops at the first gap instead of skipping it: with ages of 0, 10 and 60 ms the 50 ms pause
    // leaves two samples, too few, and the result is zero.
    if (age > kHorizon || gap > kAssumePointerMoveStopped) break;
    previous = s.time;
    // Times are negative milliseconds with the newest at 0, the point where the slope is taken.
    t.push_back(-std::chrono::duration<double, std::milli>(age).count());
    x.push_back(s.position.x());
    y.push_back(s.position.y());
  }
  if (static_cast<int>(t.size()) < kMinSampleSize) return {};
  double vx = 0, vy = 0;
  if (!quadraticSlope(t, x, &vx) || !quadraticSlope(t, y, &vy)) return {};
  return {vx * 1000.0, vy * 1000.0};
}

}  // namespace quorvex::ui
