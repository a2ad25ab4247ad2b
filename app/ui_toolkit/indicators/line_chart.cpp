/*
 * Turns recent samples into a smoothed sparkline and paints it. Samples are cleaned on their way
 * into a fixed-length ChartSeries, which blurs them; slopesOf and hermitePath make a curve of the
 * blurred values, and chartGeometry scales it to the box for paintLineChart. LineChart keeps the
 * series between updates, and setData either appends to it or rebuilds it. The geometry is not
 * cached: it is computed again for each paint.
 */
#include "app/ui_toolkit/indicators/line_chart.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {

double saneSample(double sample) { return std::isfinite(sample) && sample > 0 ? sample : 0; }

// At least 2, because chartGeometry divides by the capacity minus 1.
int saneCapacity(int capacity) { return std::max(capacity, 2); }

const std::array<double, ChartSeries::kRadius + 1>& ChartSeries::kernel() {
  static const std::array<double, kRadius + 1> weights = [] {
    std::array<double, kRadius + 1> w{};
    for (int i = 0; i <= kRadius; ++i) w[i] = std::exp(-(i * i) / 4.5);
    return w;
  }();
  return weights;
}

// The extra entries lie left of the box. With capacity 30 there are 35 entries and the step is w /
// 29, so entry 5 sits at x = 0. The cut-off blur windows of entries 0 to 3 therefore stay out of
// sight.
int ChartSeries::lengthFor(int capacity) { return saneCapacity(capacity) + kRadius + 1; }

// Blurs the whole list again, since a new sample also changes the smoothed values of the four
// before it.
ChartSeries::ChartSeries(std::vector<double> raw) : raw_(std::move(raw)) {
  smoothed_.resize(raw_.size());
  for (int i = 0; i < length(); ++i) smoothed_[i] = blurAt(raw_, i);
}

ChartSeries ChartSeries::of(const std::vector<double>& values, int length) {
  length = std::max(length, 0);
  std::vector<double> raw(length, 0.0);
  const std::size_t n = std::min<std::size_t>(length, values.size());
  // Right-aligned: values {7, 8} with length 5 give {0, 0, 0, 7, 8}.
  for (std::size_t k = 0; k < n; ++k) raw[length - n + k] = saneSample(values[values.size() - n + k]);
  return ChartSeries(std::move(raw));
}

ChartSeries ChartSeries::append(const std::vector<double>& samples) const {
  const std::size_t n = raw_.size();
  std::vector<double> raw;
  raw.reserve(n);
  // Only the newest n of old + new survive.
  const std::size_t fromNew = std::min(n, samples.size());
  // With 35 entries and 2 new samples, the newest 33 old ones stay. With 40 new samples no old one
  // stays, and the first 5 new ones are skipped.
  const std::size_t fromOld = n - fromNew;
  raw.insert(raw.end(), raw_.end() - static_cast<std::ptrdiff_t>(fromOld), raw_.end());
  for (std::size_t k = samples.size() - fromNew; k < samples.size(); ++k) raw.push_back(saneSample(samples[k]));
  return ChartSeries(std::move(raw));
}

double blurAt(const std::vector<double>& raw, int i) {
  const int n = static_cast<int>(raw.size());
  if (i < 0 || i >= n) return 0;
  const auto& k = ChartSeries::kernel();
  double sum = 0, weights = 0;
  for (int j = std::max(0, i - ChartSeries::kRadius); j <= std::min(i + ChartSeries::kRadius, n - 1); ++j) {
    const double w = k[std::abs(j - i)];
    sum += raw[j] * w;
    weights += w;
  }
  // Dividing by the weights actually used keeps the level at the ends of the list: a constant list
  // of 5s stays 5 throughout.
  return weights > 0 ? sum / weights : 0;
}

std::vector<double> slopesOf(const std::vector<double>& values) {
  const std::size_t n = values.size();
  std::vector<double> s(n, 0.0);
  for (std::size_t i = 1; i + 1 < n; ++i) {
    // Explicit bounds: a clamp with its low end above its high one is undefined.
    const double limit = 3 * std::max(values[i], 0.0);
    // The limit keeps the curve from dipping below zero. For value 1 between 0 and 10, d is 5 and
    // is cut to 3, so the control point before it lies at 1 - 3 / 3 = 0.
    const double d = (values[i + 1] - values[i - 1]) / 2;
    s[i] = std::min(std::max(d, -limit), limit);
  }
  return s;
}

QPainterPath hermitePath(const std::vector<double>& values, const std::vector<double>& slopes, double width,
                         double step) {
  QPainterPath path;
  const int n = static_cast<int>(values.size());
  // Must come before values[0] is read; lists of different lengths also give an empty path.
  if (n == 0 || static_cast<int>(slopes.size()) != n) return path;
  auto xOf = [&](int k) { return width - (n - 1 - k) * step; };
  path.moveTo(xOf(0), -values[0]);
  for (int k = 1; k < n; ++k) {
    // A cubic Bézier matches the Hermite tangents when its control points lie a third of a step,
    // and a third of the slope, from the end points.
    path.cubicTo(QPointF(xOf(k - 1) + step / 3, -(values[k - 1] + slopes[k - 1] / 3)),
                 QPointF(xOf(k) - step / 3, -(values[k] - slopes[k] / 3)), QPointF(xOf(k), -values[k]));
  }
  return path;
}

ChartGeometry chartGeometry(const ChartSeries& series, QSizeF size, int capacity, double minPeak) {
  ChartGeometry g;
  const double w = size.width(), h = size.height();
  const std::vector<double>& v = series.smoothed();
  const int n = series.length();
  if (n == 0 || !std::isfinite(w) || !std::isfinite(h)) return g;
  g.step = w / (saneCapacity(capacity) - 1);
  const QPainterPath curve = hermitePath(v, slopesOf(v), w, g.step);
  // The scale follows the whole curve, also the part left of the box.
  g.peak = std::max(0.0, -curve.boundingRect().top());
  // The floor keeps small samples from filling the whole height. A NaN minPeak fails the
  // comparison and is ignored.
  if (minPeak > g.peak) g.peak = minPeak;
  // With h = 40 and a peak of 19, k is 2 and the peak lands at y = 40 - 38 = 2. A zero peak gives
  // k = 0, a flat line on the bottom edge.
  const double k = g.peak > 0 && std::isfinite(g.peak) ? (h - 2) / g.peak : 0;
  const QTransform map(1, 0, 0, k, 0, h);
  g.line = map.map(curve);
  g.fill = g.line;
  g.fill.lineTo(w, h);
  g.fill.lineTo(w - (n - 1) * g.step, h);
  g.fill.closeSubpath();
  g.points.reserve(n);
  for (int i = 0; i < n; ++i) g.points.push_back(map.map(QPointF(w - (n - 1 - i) * g.step, -v[i])));
  return g;
}

void paintLineChart(QPainter& painter, QSizeF size, const ChartGeometry& geometry, Color color) {
  if (geometry.line.isEmpty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // The curve starts left of the box, so without the clip its oldest part would be drawn outside.
  painter.setClipRect(QRectF(QPointF(0, 0), size), Qt::IntersectClip);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color.withAlpha(color.alpha * 0.14).toQColor());
  painter.drawPath(geometry.fill);
  QPen pen(color.toQColor(), 2);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(geometry.line);
  painter.restore();
}

// data_ is declared before series_, so its default capacity is already set when series_ reads it.
LineChart::LineChart(QWidget* parent)
    : View(parent), series_(ChartSeries::of({}, ChartSeries::lengthFor(data_.capacity))) {
  setAttribute(Qt::WA_NoSystemBackground);
}

void LineChart::setData(Data data) {
  const int capacity = saneCapacity(data.capacity);
  const bool sameCapacity = capacity == saneCapacity(data_.capacity);
  bool changed = data.color != data_.color || data.minPeak != data_.minPeak || !sameCapacity;
  const std::int64_t oldVersion = data_.version;
  const std::int64_t newVersion = data.version;
  data_ = std::move(data);
  // data_ already holds the new values here. Going from version 7 to 9 with at least two values
  // appends the last two; a counter that went back or ran past the list rebuilds. An unmoved
  // counter leaves the series alone, whatever the values are. The unsigned subtraction avoids
  // signed overflow.
  if (sameCapacity && newVersion >= oldVersion &&
      static_cast<std::uint64_t>(newVersion) - static_cast<std::uint64_t>(oldVersion) <= data_.values.size()) {
    const auto d = static_cast<std::size_t>(static_cast<std::uint64_t>(newVersion) - static_cast<std::uint64_t>(oldVersion));
    if (d > 0) {
      series_ = series_.append(std::vector<double>(data_.values.end() - static_cast<std::ptrdiff_t>(d), data_.values.end()));
      changed = true;
    }
  } else {
    series_ = ChartSeries::of(data_.values, ChartSeries::lengthFor(capacity));
    ++rebuilds_;
    changed = true;
  }
  if (changed) update();
}

ChartGeometry LineChart::geometry() const {
  return chartGeometry(series_, QSizeF(size()), data_.capacity, data_.minPeak);
}

QSizeF LineChart::measure(const BoxConstraints& constraints) const {
  const BoxConstraints c = constraints.sane();
  return c.constrain(QSizeF(c.hasBoundedWidth() ? c.maxWidth : c.minWidth, c.hasBoundedHeight() ? c.maxHeight : c.minHeight));
}

void LineChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintLineChart(p, QSizeF(size()), geometry(), data_.color);
}

}  // namespace quorvex::ui
