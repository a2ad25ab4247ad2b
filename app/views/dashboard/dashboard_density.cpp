/*
 * Chooses a density from width and height, and reads density and scale back from the nearest
 * scope, with defaults where there is none.
 */
#include "app/views/dashboard/dashboard_density.h"

#include <cmath>

namespace quorvex::views {

DashboardDensity dashboardDensityOf(QSizeF size) {
  const double w = size.width();
  const bool tall = size.height() >= 824;
  // Written as a negation so that a NaN width also gives mobile.
  if (!(w >= 640)) return DashboardDensity::mobile;
  if (w < 860) return tall ? DashboardDensity::standard : DashboardDensity::compact;
  // Height does not matter here: 700 x 900 is standard, yet 900 x 900 is compact.
  if (w < 1040) return DashboardDensity::compact;
  return tall ? DashboardDensity::standard : DashboardDensity::compact;
}

double dashboardScaleOf(double textScale) {
  // Infinity counts as 1 too.
  if (!std::isfinite(textScale) || textScale < 1) return 1;
  return textScale;
}

DashboardDensity DashboardDensityScope::of(QWidget* context) {
  const auto value = ui::Scope<DashboardDensityData>::of(context);
  return value ? value->density : DashboardDensity::mobile;
}

double DashboardDensityScope::scaleOf(QWidget* context) {
  const auto value = ui::Scope<DashboardDensityData>::of(context);
  return value ? value->scale : 1.0;
}

}  // namespace quorvex::views
