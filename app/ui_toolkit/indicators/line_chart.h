// LineChart: a small sparkline of recent rate samples, a smooth curve over a
// faint fill, scaled so that its highest point sits 2 px below the top. It
// keeps its own smoothed copy of the samples and updates it as the
// producer's change counter moves.
#pragma once

#include "app/ui_toolkit/color.h"
#include "app/ui_toolkit/view.h"

#include <QPainterPath>

#include <array>
#include <cstdint>
#include <vector>

class QPainter;

namespace quorvex::ui {

// A sample as the chart takes it: rates are never negative, so NaN,
// negative and infinite samples count as 0.
double saneSample(double sample);
// Capacities below 2 span the width as 2 do.
int saneCapacity(int capacity);

// Raw samples (newest last) and their smoothing, both of a fixed length.
class ChartSeries {
 public:
  static constexpr int kRadius = 4;
  // Gaussian weights exp(-i² / 4.5), i = 0..4.
  static const std::array<double, kRadius + 1>& kernel();
  // capacity + radius + 1.
  static int lengthFor(int capacity);

  // `length` samples: zeros, then the last ones of `values`.
  static ChartSeries of(const std::vector<double>& values, int length);
  // The raw list followed by `samples`, cut to its last `length()` entries.
  ChartSeries append(const std::vector<double>& samples) const;

  int length() const { return static_cast<int>(raw_.size()); }
  const std::vector<double>& raw() const { return raw_; }
  const std::vector<double>& smoothed() const { return smoothed_; }
  bool operator==(const ChartSeries&) const = default;

 private:
  explicit ChartSeries(std::vector<double> raw);
  std::vector<double> raw_;
  std::vector<double> smoothed_;
};

// The kernel-weighted mean of raw[i - 4 .. i + 4], renormalised over the
// part of the window that lies inside the list.
double blurAt(const std::vector<double>& raw, int i);
// One tangent per point (value per step): 0 at both ends, else the central
// difference limited to -3 v[i] .. 3 v[i].
std::vector<double> slopesOf(const std::vector<double>& values);

// The curve and its fill in a W × H box, and what they were scaled by.
struct ChartGeometry {
  QPainterPath line;
  QPainterPath fill;
  double step = 0;  // pixels between samples
  double peak = 0;  // the value drawn 2 px below the top
  std::vector<QPointF> points;  // the mapped sample points, oldest first
};
// The cubic Hermite path through the smoothed samples in value space
// (y = -value), point k at x = W - (N - 1 - k) × step.
QPainterPath hermitePath(const std::vector<double>& values, const std::vector<double>& slopes, double width,
                         double step);
ChartGeometry chartGeometry(const ChartSeries& series, QSizeF size, int capacity, double minPeak);
void paintLineChart(QPainter& painter, QSizeF size, const ChartGeometry& geometry, Color color);

class LineChart : public View {
 public:
  explicit LineChart(QWidget* parent = nullptr);

  struct Data {
    std::vector<double> values;  // oldest first
    std::int64_t version = 0;    // grows by one per appended sample
    int capacity = 30;
    double minPeak = 8192;
    Color color;
  };
  // New inputs: an unchanged capacity and a counter that moved by d, with d
  // samples still in `values`, appends them; anything else rebuilds.
  void setData(Data data);
  const Data& data() const { return data_; }
  const ChartSeries& series() const { return series_; }
  int rebuildCount() const { return rebuilds_; }
  ChartGeometry geometry() const;

  // Fills the space the parent gives.
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Data data_;
  ChartSeries series_;
  int rebuilds_ = 0;
};

}  // namespace quorvex::ui
