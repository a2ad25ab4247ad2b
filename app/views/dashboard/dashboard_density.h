// The dashboard's density and scale: every dashboard view sizes itself by
// them. The page computes both once per layout and places them in a
// DashboardDensityScope; a view outside any scope reads `mobile` and 1.
#pragma once

#include "app/ui_toolkit/layout/context.h"

#include <QSizeF>

namespace quorvex::views {

// In this order, so that `mobile` has index 0.
enum class DashboardDensity { mobile, compact, standard };

// The density for a size already divided by the scale.
DashboardDensity dashboardDensityOf(QSizeF size);
inline DashboardDensity dashboardDensityOf(double width, double height) {
  return dashboardDensityOf(QSizeF(width, height));
}
// max(1, text scale); a text scale that is not a number counts as 1.
double dashboardScaleOf(double textScale);

struct DashboardDensityData {
  DashboardDensity density = DashboardDensity::mobile;
  double scale = 1;
  bool operator==(const DashboardDensityData&) const = default;
};

class DashboardDensityScope : public ui::ValueScope<DashboardDensityData> {
 public:
  DashboardDensityScope(QWidget* host, DashboardDensityData data) : ValueScope(host, data) {}
  // The nearest scope's density (a dependency), `mobile` without one.
  static DashboardDensity of(QWidget* context);
  // The nearest scope's scale (a dependency), 1 without one.
  static double scaleOf(QWidget* context);
};

}  // namespace quorvex::views
