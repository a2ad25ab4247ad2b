// The network speed cards: the current upload and download rates of the
// core's traffic with their peaks over the kept readings, the totals, and
// a chart of the recent readings. `SpeedCard` is one direction (the
// desktop grid shows two); `NetworkSpeedCard` holds both as tiles.
#pragma once

#include "app/common/fixed_list.h"
#include "app/common/number_format.h"
#include "app/models/core_results.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"

#include <QString>

namespace quorvex::ui {
class LineChart;
}

namespace quorvex::views {
class DashboardCardHeader;
}

namespace quorvex::pages {

class LiveSpans;

enum class TrafficDirection { upload, download };

double trafficValueOf(const Traffic& traffic, TrafficDirection direction);

struct SpeedFigures {
  double current = 0;
  double peak = 0;
};
// The last reading's rate and the largest over the kept readings (0 when
// there are none).
SpeedFigures speedFiguresOf(const FixedList<Traffic>& readings, TrafficDirection direction);
// The unit followed by "/s".
QString speedUnitOf(const TrafficShow& show);

// The chart of one direction's readings.
class SpeedChart : public ui::View {
 public:
  explicit SpeedChart(TrafficDirection direction, QWidget* parent = nullptr);
  void setReadings(const FixedList<Traffic>& readings);
  ui::LineChart* chart() const { return chart_; }

 protected:
  void layoutChildren() override;
  void dependenciesChanged() override;

 private:
  TrafficDirection direction_;
  ui::LineChart* chart_;
  std::optional<FixedList<Traffic>> readings_;
};

class SpeedCard : public ui::View {
 public:
  SpeedCard(views::AppServices services, TrafficDirection direction, QWidget* parent = nullptr);
  SpeedChart* chart() const { return chart_; }
  QString peakText() const;
  QString figureText() const;
  QString totalText() const;
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;
  void dependenciesChanged() override;

 private:
  void refresh();
  void place();
  views::AppServices services_;
  views::CellBindings bindings_;
  TrafficDirection direction_;
  QWidget* card_ = nullptr;
  QWidget* body_ = nullptr;
  QWidget* column_ = nullptr;
  SpeedChart* chart_ = nullptr;
  LiveSpans* peak_ = nullptr;
  LiveSpans* figure_ = nullptr;
  LiveSpans* total_ = nullptr;
  double totalValue_ = 0;
};

class SpeedTile;

class NetworkSpeedCard : public ui::View {
 public:
  explicit NetworkSpeedCard(views::AppServices services, QWidget* parent = nullptr);
  SpeedTile* tile(TrafficDirection direction) const { return direction == TrafficDirection::upload ? up_ : down_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;
  void showEvent(QShowEvent* event) override;
  void dependenciesChanged() override;

 private:
  void refresh();
  views::AppServices services_;
  views::CellBindings bindings_;
  QWidget* card_ = nullptr;
  views::DashboardCardHeader* header_ = nullptr;
  SpeedTile* up_ = nullptr;
  SpeedTile* down_ = nullptr;
};

class SpeedTile : public ui::View {
 public:
  explicit SpeedTile(TrafficDirection direction, QWidget* parent = nullptr);
  void set(double current, double total, const FixedList<Traffic>& readings);
  QString figureText() const;
  SpeedChart* chart() const { return chart_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  TrafficDirection direction_;
  SpeedChart* chart_;
  QWidget* column_;
  LiveSpans* figure_;
  LiveSpans* total_;
  double totalValue_ = 0;
};

}  // namespace quorvex::pages
