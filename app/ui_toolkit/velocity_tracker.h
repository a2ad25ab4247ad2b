// Estimates pointer velocity from recent positions by a least-squares fit.
#pragma once

#include "app/ui_toolkit/motion.h"

#include <QPointF>

#include <array>

namespace quorvex::ui {

class VelocityTracker {
 public:
  static constexpr int kHistorySize = 20;
  static constexpr Duration kHorizon = std::chrono::milliseconds(100);
  static constexpr Duration kAssumePointerMoveStopped = std::chrono::milliseconds(40);
  static constexpr int kMinSampleSize = 3;

  void addPosition(Duration time, QPointF position);
  // Pixels per second; zero without enough recent samples.
  QPointF velocity() const;
  void reset() { count_ = 0; }

 private:
  struct Sample {
    Duration time;
    QPointF position;
  };
  std::array<Sample, kHistorySize> samples_{};
  int index_ = 0;
  int count_ = 0;
};

}  // namespace quorvex::ui
