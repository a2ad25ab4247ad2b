// What every dashboard card paints with: the colour set, the two shadow
// sets, the text styles, the number formats and the density's measures,
// plus the unit-square shape paths of the badges.
#pragma once

#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/box_shadow.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/text_style.h"
#include "app/ui_toolkit/typography.h"
#include "app/views/dashboard/dashboard_density.h"

#include <QMarginsF>
#include <QPainterPath>
#include <QString>

#include <cstdint>
#include <vector>

class QPainter;

namespace quorvex::ui::shapes {
class RoundedPolygon;
}

namespace quorvex::views {

// `top` composited over `bottom` (source-over).
ui::Color blendOver(const ui::Color& top, const ui::Color& bottom);

struct DashboardColors {
  ui::Color page, card, block, inset, tint;
  ui::Color successContainer, onSuccessContainer;
  ui::Color warning, warningContainer, onWarningContainer;

  static DashboardColors of(const ui::ColorScheme& scheme);
  static DashboardColors of(QWidget* context);
};

struct DashboardShadows {
  // Cards, per the scheme's brightness; each list is made once.
  static const std::vector<ui::BoxShadow>& e1(ui::Brightness brightness);
  // Lifted or dragged cards.
  static const std::vector<ui::BoxShadow>& e2(ui::Brightness brightness);
  // Black at alpha / 255, moved down by y, blurred by `blur` as a CSS blur
  // (a radius of (blur / 2 - 0.5) / 0.57735 above 1, else none).
  static ui::BoxShadow shadow(double alpha, double y, double blur, double spread = 0);
  // Paints the shadows of `path`, spread grows the shape.
  static void paint(QPainter& painter, const QPainterPath& path, const QRectF& rect, const ui::CornerRadii& radii,
                    const std::vector<ui::BoxShadow>& shadows);
};

struct DashboardText {
  // Emphasized, tabular, letter spacing -0.02 x size.
  static ui::TextStyle figure(QWidget* context, ui::AppTextStyle style, std::optional<ui::Color> color = std::nullopt);
  static ui::TextStyle unit(QWidget* context, ui::AppTextStyle style = ui::AppTextStyle::subheadline);
  static ui::TextStyle cardTitle(QWidget* context);
  static ui::TextStyle mobileCardTitle(QWidget* context);
  static ui::TextStyle label(QWidget* context);
};

// Byte counts as "1.5 KB" (value, one space, unit).
QString dashboardTraffic(double bytes);
// Grouped up to 99999 ("12,345"), compact above, in the default locale or
// in `locale` (an ICU id).
QString dashboardCount(std::int64_t count);
QString dashboardCount(std::int64_t count, const char* locale);

double dashboardCardRadius(DashboardDensity density);
QMarginsF dashboardCardPadding(DashboardDensity density);
double dashboardHeaderHeight(DashboardDensity density);

// The polygon's path in the unit square, made once per polygon.
const QPainterPath& shapePathOf(const ui::shapes::RoundedPolygon& polygon);
// Strokes a unit path so that the stroke is `side.width` logical pixels wide
// on a badge of `size`, placed by the side's stroke alignment.
void strokeUnitShape(QPainter& painter, const QPainterPath& unitPath, const ui::BorderSide& side, double size);

// The corners of a connected button at selection t (0..1): the leading side
// takes the start radius, the trailing the end radius; right-to-left swaps.
ui::CornerRadii connectedButtonRadii(bool first, bool last, double outer, double inner, double t, bool rtl);

}  // namespace quorvex::views
