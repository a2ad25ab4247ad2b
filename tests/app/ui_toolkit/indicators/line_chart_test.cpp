#include "app/ui_toolkit/indicators/line_chart.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorvex::ui {
namespace {

const double kChartNan = std::numeric_limits<double>::quiet_NaN();

// Every point of the path, control points included.
std::vector<QPointF> pathPoints(const QPainterPath& p) {
  std::vector<QPointF> out;
  for (int i = 0; i < p.elementCount(); ++i) out.emplace_back(p.elementAt(i).x, p.elementAt(i).y);
  return out;
}

TEST(ChartSeries, PaddingAppendAndRenormalisedBlur) {
  const auto& k = ChartSeries::kernel();
  const double expected[] = {1, 0.8007, 0.4111, 0.1353, 0.0286};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(k[i], expected[i], 1e-4);
  EXPECT_EQ(ChartSeries::lengthFor(30), 35);
  EXPECT_EQ(ChartSeries::lengthFor(1), 7);  // capacity below 2 counts as 2

  const ChartSeries short_ = ChartSeries::of({1, 2, 3}, 7);
  EXPECT_EQ(short_.raw(), (std::vector<double>{0, 0, 0, 0, 1, 2, 3}));
  const ChartSeries long_ = ChartSeries::of({9, 9, 1, 2, 3, 4, 5, 6, 7}, 7);
  EXPECT_EQ(long_.raw(), (std::vector<double>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(long_.append({8, 9}).raw(), (std::vector<double>{3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(long_.append({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}).raw(), (std::vector<double>{4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(long_.append({}).raw(), long_.raw());
  // NaN, negative and infinite samples come in as 0.
  EXPECT_EQ(ChartSeries::of({-5, kChartNan, std::numeric_limits<double>::infinity(), 4}, 4).raw(),
            (std::vector<double>{0, 0, 0, 4}));
  EXPECT_EQ(long_.append({-5, kChartNan}).raw().back(), 0);

  // A flat list stays flat to its ends: the cut window is renormalised.
  const ChartSeries flat = ChartSeries::of(std::vector<double>(12, 5.0), 12);
  for (double v : flat.smoothed()) EXPECT_NEAR(v, 5.0, 1e-12);
  // A spike spreads over nine samples.
  std::vector<double> spike(21, 0.0);
  spike[10] = 100;
  const ChartSeries s = ChartSeries::of(spike, 21);
  for (int i = 0; i < 21; ++i) EXPECT_EQ(s.smoothed()[i] > 0, std::abs(i - 10) <= 4) << i;
  double sum = 0;
  for (int j = 6; j <= 14; ++j) sum += k[std::abs(j - 10)];
  EXPECT_NEAR(s.smoothed()[10], 100 / sum, 1e-9);
  EXPECT_NEAR(blurAt(spike, 0), 0, 1e-12);
}

TEST(ChartSeries, SlopesAreZeroAtTheEndsAndLimitedByTheValue) {
  EXPECT_EQ(slopesOf({}), std::vector<double>{});
  EXPECT_EQ(slopesOf({3}), std::vector<double>{0});
  const std::vector<double> s = slopesOf({0, 1, 10, 0, 0, 8, 8});
  EXPECT_EQ(s.front(), 0);
  EXPECT_EQ(s.back(), 0);
  EXPECT_EQ(s[1], 3);    // (10 - 0) / 2 = 5, limited to 3 × 1
  EXPECT_EQ(s[2], -0.5); // (0 - 1) / 2
  EXPECT_EQ(s[3], 0);    // a zero point gets a zero tangent
  EXPECT_EQ(s[5], 4);    // (8 - 0) / 2
  // Negative points (never given by a series) still get a sane range.
  EXPECT_EQ(slopesOf({0, -2, 5})[1], 0);
}

TEST(LineChartGeometry, StepScaleAndBaseline) {
  // Capacity 10 over 90 px: 10 px steps, the newest sample on the right edge.
  const ChartSeries ramp = ChartSeries::of({1000, 2000, 3000, 4000, 5000}, ChartSeries::lengthFor(10));
  const ChartGeometry g = chartGeometry(ramp, QSizeF(90, 40), 10, 8192);
  EXPECT_EQ(g.step, 10);
  ASSERT_EQ(g.points.size(), 15u);
  EXPECT_EQ(g.points.back().x(), 90);
  EXPECT_EQ(g.points[5].x(), 0);  // capacity - 1 steps older: the left edge
  EXPECT_EQ(g.points[0].x(), -50);
  EXPECT_EQ(g.peak, 8192);  // a quiet line stays low
  for (const QPointF& p : g.points) EXPECT_LE(p.y(), 40);

  // All zero: on the bottom edge.
  const ChartGeometry zero = chartGeometry(ChartSeries::of({0, 0, 0}, 15), QSizeF(90, 40), 10, 8192);
  for (const QPointF& p : pathPoints(zero.line)) EXPECT_EQ(p.y(), 40);
  // A zero or NaN full scale does not divide by zero.
  for (double minPeak : {0.0, kChartNan}) {
    const ChartGeometry flat = chartGeometry(ChartSeries::of({0, 0}, 15), QSizeF(90, 40), 10, minPeak);
    for (const QPointF& p : pathPoints(flat.line)) EXPECT_EQ(p.y(), 40) << minPeak;
  }

  // One large spike: its top lies 2 px below the top edge.
  std::vector<double> spike(15, 100.0);
  spike[10] = 1e6;
  const ChartGeometry tall = chartGeometry(ChartSeries::of(spike, 15), QSizeF(90, 40), 10, 8192);
  EXPECT_NEAR(tall.line.boundingRect().top(), 2, 1e-6);
  EXPECT_GT(tall.peak, 8192);
  // The fill closes along the bottom edge.
  EXPECT_NEAR(tall.fill.boundingRect().bottom(), 40, 1e-9);

  // While the spike lies left of the box it still sets the scale; once it
  // has left the series the scale falls back.
  std::vector<double> early(15, 0.0);
  early[2] = 1e6;
  const ChartSeries left = ChartSeries::of(early, 15);
  EXPECT_GT(chartGeometry(left, QSizeF(90, 40), 10, 8192).peak, 8192);
  EXPECT_EQ(chartGeometry(left.append(std::vector<double>(7, 0.0)), QSizeF(90, 40), 10, 8192).peak, 8192);

  // Capacity 1 draws like capacity 2.
  const ChartGeometry one = chartGeometry(ChartSeries::of({5, 9000}, 7), QSizeF(50, 20), 1, 8192);
  const ChartGeometry two = chartGeometry(ChartSeries::of({5, 9000}, 7), QSizeF(50, 20), 2, 8192);
  EXPECT_EQ(one.step, 50);
  EXPECT_EQ(one.line, two.line);
}

TEST(LineChartGeometry, BadSamplesDrawAsZeroAndNothingDipsBelowTheBottom) {
  // Sharp falls next to zeros are where an unlimited tangent would dip.
  const std::vector<double> values = {0, 9000, -5, kChartNan, 20000, 0, 0, 15000, 0, -1, 3000};
  const ChartSeries s = ChartSeries::of(values, ChartSeries::lengthFor(10));
  const ChartSeries clean = ChartSeries::of({0, 9000, 0, 0, 20000, 0, 0, 15000, 0, 0, 3000}, ChartSeries::lengthFor(10));
  EXPECT_EQ(s, clean);
  const ChartGeometry g = chartGeometry(s, QSizeF(90, 40), 10, 8192);
  for (const QPointF& p : pathPoints(g.line)) EXPECT_LE(p.y(), 40 + 1e-9);
  EXPECT_LE(g.line.boundingRect().bottom(), 40 + 1e-9);
}

TEST(LineChartWidget, VersionsAppendOrRebuild) {
  LineChart chart;
  chart.resize(90, 40);
  const Color blue = Color::fromArgb(0xFF2060C0);
  LineChart::Data d{{1, 2, 3}, 3, 10, 8192, blue};
  chart.setData(d);
  const int baseRebuilds = chart.rebuildCount();
  // Two new samples, two steps of the counter: appended.
  d.values = {1, 2, 3, 4, 5};
  d.version = 5;
  chart.setData(d);
  EXPECT_EQ(chart.rebuildCount(), baseRebuilds);
  EXPECT_EQ(chart.series().raw().back(), 5);
  EXPECT_EQ(chart.series().raw()[13], 4);
  // Same counter: nothing changes.
  const ChartSeries before = chart.series();
  d.values = {7, 7, 7};
  chart.setData(d);
  EXPECT_EQ(chart.series(), before);
  // Ten at once shift the curve by ten steps.
  d.values = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  d.version = 15;
  chart.setData(d);
  EXPECT_EQ(chart.rebuildCount(), baseRebuilds);
  EXPECT_EQ(chart.series().raw()[14 - 10], 5);  // the old newest, ten steps left
  EXPECT_EQ(chart.series().raw().back(), 11);
  // A lower counter (a fresh producer list) rebuilds from the values.
  d.values = {42};
  d.version = 2;
  chart.setData(d);
  EXPECT_EQ(chart.rebuildCount(), baseRebuilds + 1);
  EXPECT_EQ(chart.series(), ChartSeries::of({42}, 15));
  // A jump larger than the list rebuilds too.
  d.values = {1, 2};
  d.version = 6;
  chart.setData(d);
  EXPECT_EQ(chart.rebuildCount(), baseRebuilds + 2);
  EXPECT_EQ(chart.series(), ChartSeries::of({1, 2}, 15));
  // So does a new capacity.
  d.capacity = 20;
  d.version = 7;
  d.values = {1, 2, 3};
  chart.setData(d);
  EXPECT_EQ(chart.rebuildCount(), baseRebuilds + 3);
  EXPECT_EQ(chart.series().length(), 25);

  // Painted: fill first, then the line, clipped to the box.
  d.values = std::vector<double>(25, 4000);
  d.version = 100;
  chart.setData(d);
  QImage img(90, 40, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  chart.render(&img);
  const double lineY = chart.geometry().points.back().y();
  const QColor fill = img.pixelColor(45, 39);
  EXPECT_NEAR(fill.alphaF(), 0.14, 0.01);
  EXPECT_EQ(img.pixelColor(45, static_cast<int>(lineY)).rgb(), blue.toQColor().rgb());
  EXPECT_EQ(qAlpha(img.pixel(45, 2)), 0);
}

}  // namespace
}  // namespace quorvex::ui
