/*
 * Computes the colours, shadows, text styles, number strings and measures that dashboard cards
 * paint with. Colours and text styles are worked out from the current scheme on each call and
 * returned by value, so a caller must ask again after a theme change. Shadow lists, number
 * formatters and shape paths are instead kept in function-local statics and handed out by
 * reference. The two shape painters differ in units: DashboardShadows::paint works in the
 * rectangle's own coordinates, while strokeUnitShape expects a painter already scaled so that the
 * unit square covers the badge.
 */
#include "app/views/dashboard/dashboard_style.h"

#include "app/common/number_format.h"
#include "app/ui_toolkit/shapes/rounded_polygon.h"
#include "app/ui_toolkit/shapes/shapes.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/theme.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

#include <QPainter>

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace quorvex::views {

// The channels are not premultiplied, so each is weighted by its alpha and the sum divided by the
// resulting alpha. With a top alpha of 0.45 over an opaque bottom, out is 1 and each channel is
// 0.45 of the top plus 0.55 of the bottom. Two fully transparent inputs return early, which avoids
// dividing by zero.
ui::Color blendOver(const ui::Color& top, const ui::Color& bottom) {
  const double a = top.alpha;
  const double out = a + bottom.alpha * (1 - a);
  if (out <= 0) return ui::kTransparent;
  auto mix = [&](double t, double b) { return (t * a + b * bottom.alpha * (1 - a)) / out; };
  return ui::Color{static_cast<float>(out), static_cast<float>(mix(top.red, bottom.red)),
                   static_cast<float>(mix(top.green, bottom.green)), static_cast<float>(mix(top.blue, bottom.blue))};
}

DashboardColors DashboardColors::of(const ui::ColorScheme& scheme) {
  DashboardColors c;
  c.page = ui::colorOf(ui::SurfaceLevel::page, scheme);
  c.card = ui::colorOf(ui::SurfaceLevel::card, scheme);
  c.block = ui::colorOf(ui::SurfaceLevel::block, scheme);
  c.inset = ui::colorOf(ui::SurfaceLevel::inset, scheme);
  // Needs c.card to be set already. Flattening the primary onto the card gives a plain colour that
  // looks the same wherever it is painted, instead of letting the backdrop show through.
  c.tint = blendOver(scheme.primary.withAlpha(0.45), c.card);
  c.successContainer = scheme.successContainer();
  c.onSuccessContainer = scheme.onSuccessContainer();
  c.warning = scheme.warning();
  c.warningContainer = scheme.warningContainer();
  c.onWarningContainer = scheme.onWarningContainer();
  return c;
}

DashboardColors DashboardColors::of(QWidget* context) { return of(*ui::colorScheme(context)); }

// ---- shadows -------------------------------------------------------------------

ui::BoxShadow DashboardShadows::shadow(double alpha, double y, double blur, double spread) {
  ui::BoxShadow s;
  s.color = ui::kBlack.withAlpha(alpha / 255.0);
  s.offset = QPointF(0, y);
  s.spreadRadius = spread;
  // At a blur of 1 the formula reaches 0 and below that it would turn negative, hence the cut-off.
  // A blur of 6 gives 2.5 / 0.57735, about 4.33.
  s.blurRadius = blur > 1 ? (blur / 2 - 0.5) / 0.57735 : 0;
  return s;
}

// Both lists are built on the first call, whichever brightness is asked for, and live until the
// program ends, so callers may keep the reference.
const std::vector<ui::BoxShadow>& DashboardShadows::e1(ui::Brightness brightness) {
  static const std::vector<ui::BoxShadow> light{shadow(13, 0.5, 1), shadow(10, 2, 6), shadow(23, 12, 32, -6)};
  static const std::vector<ui::BoxShadow> dark{shadow(128, 1, 2), shadow(140, 10, 28, -6)};
  return brightness == ui::Brightness::dark ? dark : light;
}

const std::vector<ui::BoxShadow>& DashboardShadows::e2(ui::Brightness brightness) {
  static const std::vector<ui::BoxShadow> light{shadow(15, 1, 3), shadow(20, 10, 24), shadow(56, 32, 64, -12)};
  static const std::vector<ui::BoxShadow> dark{shadow(128, 2, 6), shadow(179, 32, 64, -12)};
  return brightness == ui::Brightness::dark ? dark : light;
}

void DashboardShadows::paint(QPainter& painter, const QPainterPath& path, const QRectF& rect,
                             const ui::CornerRadii& radii, const std::vector<ui::BoxShadow>& shadows) {
  // Shadows are painted in list order, later ones over earlier ones. Without spread the given path
  // is used as it is. With spread a new outline is built from rect and radii alone, so these must
  // describe the same shape as path.
  for (const ui::BoxShadow& s : shadows) {
    if (s.spreadRadius == 0) {
      ui::paintBlurredShape(painter, path, s);
      continue;
    }
    const double d = s.spreadRadius;
    // A negative spread shrinks the shape: -6 turns a 100 by 80 rectangle with radius 32 into 88
    // by 68 with radius 26. Radii smaller than the shrinkage stop at 0.
    auto grow = [d](double r) { return std::max(0.0, r + d); };
    const QPainterPath spread = ui::roundedSuperellipsePath(
        rect.adjusted(-d, -d, d, d),
        ui::CornerRadii{grow(radii.topLeft), grow(radii.topRight), grow(radii.bottomRight), grow(radii.bottomLeft)});
    ui::paintBlurredShape(painter, spread, s);
  }
}

// ---- text ------------------------------------------------------------------------

ui::TextStyle DashboardText::figure(QWidget* context, ui::AppTextStyle style, std::optional<ui::Color> color) {
  ui::TextStyle s = ui::toTabular(ui::textStyleOf(context, style, true));
  if (color) s.color = color;
  // Spacing follows the style's own size and falls back to the ramp's size if none is set; a size
  // of 20 gives -0.4.
  s.letterSpacing = -0.02 * s.fontSize.value_or(ui::rampOf(style).size);
  return s;
}

ui::TextStyle DashboardText::unit(QWidget* context, ui::AppTextStyle style) {
  ui::TextStyle s = ui::textStyleOf(context, style, true);
  s.color = ui::colorScheme(context)->onSurfaceVariant;
  return s;
}

ui::TextStyle DashboardText::cardTitle(QWidget* context) {
  ui::TextStyle s = ui::textStyleOf(context, ui::AppTextStyle::footnote, true);
  s.color = ui::colorScheme(context)->onSurfaceVariant;
  return s;
}

ui::TextStyle DashboardText::mobileCardTitle(QWidget* context) {
  ui::TextStyle s = ui::textStyleOf(context, ui::AppTextStyle::subheadline, true);
  s.color = ui::colorScheme(context)->onSurface;
  return s;
}

ui::TextStyle DashboardText::label(QWidget* context) {
  ui::TextStyle s = ui::toTabular(ui::textStyleOf(context, ui::AppTextStyle::caption1));
  s.color = ui::colorScheme(context)->onSurfaceVariant;
  return s;
}

// ---- numbers ------------------------------------------------------------------------

QString dashboardTraffic(double bytes) {
  const TrafficShow t = traffic(bytes);
  return QString::fromStdString(t.value + " " + t.unit);
}

namespace {

// One grouped formatter per locale, made on first use.
const icu::number::LocalizedNumberFormatter& groupedFormat(const icu::Locale& locale) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<icu::number::LocalizedNumberFormatter>> formats;
  // The lock covers only the lookup and creation. The reference stays valid after it is released
  // because entries are never removed or replaced, and formatting through a const formatter needs
  // no lock.
  const std::lock_guard lock(mutex);
  auto& slot = formats[locale.getName()];
  if (!slot) {
    slot = std::make_unique<icu::number::LocalizedNumberFormatter>(
        icu::number::NumberFormatter::withLocale(locale));
  }
  return *slot;
}

QString countWith(std::int64_t count, const icu::Locale& locale) {
  // 99999 is still grouped and 100000 is the first compact count. Negative counts of any size take
  // the grouped path.
  if (count > 99999) return QString::fromStdString(compact(count, locale.getName()));
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString text = groupedFormat(locale).formatInt(count, status).toString(status);
  // ICU calls do nothing once status holds an error, so one check covers both formatting and
  // conversion. On failure the plain digits are shown.
  if (U_FAILURE(status)) return QString::number(count);
  std::string out;
  text.toUTF8String(out);
  return QString::fromStdString(out);
}

}  // namespace

QString dashboardCount(std::int64_t count) { return countWith(count, icu::Locale::getDefault()); }
QString dashboardCount(std::int64_t count, const char* locale) { return countWith(count, icu::Locale(locale)); }

// ---- measures --------------------------------------------------------------------------

double dashboardCardRadius(DashboardDensity density) { return density == DashboardDensity::mobile ? 34 : 32; }

QMarginsF dashboardCardPadding(DashboardDensity density) {
  switch (density) {
    case DashboardDensity::mobile: return {22, 20, 22, 20};
    case DashboardDensity::compact: return {20, 16, 20, 16};
    case DashboardDensity::standard: return {20, 18, 20, 18};
  }
  // Reached only by a value outside the enumeration, which then gets the standard padding.
  return {20, 18, 20, 18};
}

double dashboardHeaderHeight(DashboardDensity density) { return density == DashboardDensity::mobile ? 26 : 24; }

// ---- shapes -----------------------------------------------------------------------------

const QPainterPath& shapePathOf(const ui::shapes::RoundedPolygon& polygon) {
  // The key is the polygon's address, not its contents, so a polygon must stay alive and unchanged
  // while its path is in use here. Returned references survive later insertions, as map nodes do
  // not move. There is no lock, so keep calls on one thread.
  static std::map<const ui::shapes::RoundedPolygon*, QPainterPath> paths;
  auto it = paths.find(&polygon);
  if (it == paths.end()) it = paths.emplace(&polygon, ui::shapes::toPath(polygon)).first;
  return it->second;
}

void strokeUnitShape(QPainter& painter, const QPainterPath& unitPath, const ui::BorderSide& side, double size) {
  if (!side.paints() || size <= 0) return;
  painter.save();
  // Scaling about the centre moves the outline outwards for a positive alignment and inwards for a
  // negative one. With width 2, size 40 and alignment 1, f is 1.05.
  const double f = side.strokeAlign * side.width / size + 1;
  painter.translate(0.5, 0.5);
  painter.scale(f, f);
  painter.translate(-0.5, -0.5);
  QPen pen(side.color.toQColor());
  // The pen is scaled along with the path, so f is divided out again: 2 / 40 / 1.05 becomes 0.05
  // of the unit square after scaling, which is 2 pixels on a badge of 40.
  pen.setWidthF(side.width / size / f);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(unitPath);
  painter.restore();
}

ui::CornerRadii connectedButtonRadii(bool first, bool last, double outer, double inner, double t, bool rtl) {
  const double startBase = first ? outer : inner;
  const double endBase = last ? outer : inner;
  // At t = 0 an end button has outer on its free side and inner where it meets a neighbour; at t =
  // 1 all corners are outer. For a first button with outer 20, inner 8 and t = 0.5, start stays 20
  // and end is 14.
  const double start = startBase + (outer - startBase) * t;
  const double end = endBase + (outer - endBase) * t;
  const double left = rtl ? end : start;
  const double right = rtl ? start : end;
  // The order is top left, top right, bottom right, bottom left, so each side's radius serves both
  // of its corners.
  return ui::CornerRadii{left, right, right, left};
}

}  // namespace quorvex::views
