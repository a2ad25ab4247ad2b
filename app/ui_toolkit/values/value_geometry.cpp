/*
 * Turns the values of check marks, segmented controls, sliders and switches into paths,
 * rectangles, colours and texts. The functions keep no state, so equal input gives equal output.
 * Most work on a fraction of 0..1 and clamp it on entry; a slider's value becomes such a fraction
 * in sliderNormalized() and returns to its own range through sliderSnapped(). Pointer positions
 * and the switch's eased position may run outside 0..1.
 */
#include "app/ui_toolkit/values/value_geometry.h"

#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/curves.h"

#include <algorithm>
#include <cmath>

namespace quorvex::ui {

namespace {

// NaN needs its own test, since std::clamp would hand it through.
double clamp01(double t) { return std::isnan(t) ? 0.0 : std::clamp(t, 0.0, 1.0); }

struct CheckPoints {
  QPointF a, b, c;
};
CheckPoints checkPoints(double w) { return {{0.22 * w, 0.52 * w}, {0.42 * w, 0.72 * w}, {0.78 * w, 0.30 * w}}; }

double distance(QPointF p, QPointF q) { return std::hypot(q.x() - p.x(), q.y() - p.y()); }

// Range of a slider that can be used at all: finite bounds and value.
bool sliderUsable(const SliderRange& r) {
  // The difference is tested too: bounds of -1.5e308 and 1.5e308 are finite, but their distance
  // overflows to infinity.
  return std::isfinite(r.min) && std::isfinite(r.max) && std::isfinite(r.max - r.min);
}

int stepsOf(const SliderRange& r) { return sliderDivisions(r.divisions).value_or(10); }

QString percent(double t) { return QString::number(static_cast<int>(std::round(clamp01(t) * 100.0))) + QLatin1Char('%'); }

}  // namespace

QPainterPath checkPath(double w) {
  const CheckPoints p = checkPoints(w);
  QPainterPath path(p.a);
  path.lineTo(p.b);
  path.lineTo(p.c);
  return path;
}

double checkPathLength(double w) {
  const CheckPoints p = checkPoints(w);
  return distance(p.a, p.b) + distance(p.b, p.c);
}

// For w = 100 the strokes are about 28.3 and 55.3 long. At t = 0.5 the tick has 41.8 to spend: the
// whole first stroke and 13.5 of the second, ending near (50.8, 61.7).
QPainterPath leadingCheckPath(double w, double t) {
  const CheckPoints p = checkPoints(w);
  t = clamp01(t);
  QPainterPath path(p.a);
  if (t <= 0) return path;
  const double first = distance(p.a, p.b);
  double left = t * checkPathLength(w);
  if (left <= first) {
    path.lineTo(p.a + (p.b - p.a) * (left / first));
    return path;
  }
  path.lineTo(p.b);
  left -= first;
  const double second = distance(p.b, p.c);
  // The cap keeps rounding from drawing past the tip.
  path.lineTo(p.b + (p.c - p.b) * std::min(1.0, left / second));
  return path;
}

CheckMarkLook checkMarkLook(double t) {
  t = clamp01(t);
  return {t < 1 ? 1 - t : 0.0, t, t};
}

double expandTurns(double v) { return Curves::fastOutSlowIn()->transform(v) * 0.5; }

double segmentAlignment(int index, int count) {
  // A lone segment has nowhere to go, and count - 1 would divide by zero. Three segments give -1,
  // 0 and 1.
  if (count <= 1) return 0.0;
  return -1.0 + 2.0 * index / (count - 1);
}

QRectF segmentThumbRect(const QRectF& inner, int count, double alignment, bool rtl) {
  if (count < 1) return {};
  const double w = inner.width() / count;
  const double x = rtl ? -alignment : alignment;
  // Alignment spreads over the free width only: in 300 with three segments the thumb is 100 wide
  // and its left edge runs from 0 to 200.
  return {inner.left() + (inner.width() - w) * (x + 1) / 2, inner.top(), w, inner.height()};
}

std::optional<int> sliderDivisions(std::optional<int> divisions) {
  if (divisions && *divisions >= 1) return divisions;
  return std::nullopt;
}

double sliderNormalized(const SliderRange& r) {
  // The value is tested here because sliderUsable() looks only at the bounds.
  if (!sliderUsable(r) || !std::isfinite(r.value)) return 0.0;
  const double range = r.max - r.min;
  if (range == 0) return 0.0;
  return std::clamp((r.value - r.min) / range, 0.0, 1.0);
}

double sliderSnapped(const SliderRange& r, double t) {
  if (!sliderUsable(r)) return std::isfinite(r.min) ? r.min : 0.0;
  t = clamp01(t);
  // With 4 divisions 0.6 becomes round(2.4) / 4 = 0.5, which is 5 in a range of 0..10.
  if (const auto d = sliderDivisions(r.divisions)) t = std::round(t * *d) / *d;
  return r.min + t * (r.max - r.min);
}

double sliderNormalizedAt(double x, double width, double inset, bool rtl) {
  const double usable = width - 2 * inset;
  // Written as a negation so that a NaN width is caught as well.
  if (!(usable > 0) || !std::isfinite(x)) return 0.0;
  const double t = (x - inset) / usable;
  return rtl ? 1 - t : t;
}

double sliderAdjusted(const SliderRange& r, int direction) {
  // A step is one division, or a tenth of the range when continuous; sliderSnapped() clamps it at
  // the ends.
  return sliderSnapped(r, sliderNormalized(r) + static_cast<double>(direction) / stepsOf(r));
}

SliderAccessibleTexts sliderAccessibleTexts(const SliderRange& r) {
  const double t = sliderNormalized(r);
  const double step = 1.0 / stepsOf(r);
  return {percent(t), percent(t + step), percent(t - step)};
}

double sliderThumbX(double width, double inset, double t, bool rtl) {
  t = clamp01(t);
  return inset + (width - 2 * inset) * (rtl ? 1 - t : t);
}

// For a size of 204 x 44, t = 0.5 and no activation, the thumb is 4 wide around x = 102. The left
// piece ends at 94 and the right one starts at 110, 6 clear of the thumb on either side.
GappedTrack gappedTrack(QSizeF size, double t, double activation, std::optional<int> divisions, bool rtl) {
  const double W = size.width(), H = size.height();
  const double L = W - 4;
  const double c = sliderThumbX(W, 2, t, rtl);
  const double tw = 4 - 2 * clamp01(activation);
  const double band = (H - 16) / 2;
  GappedTrack g;
  g.leftActive = !rtl;
  const double leftEnd = c - tw / 2 - 6;
  // Near the start the gap uses up the piece, and it stays unset instead of getting a negative
  // width.
  if (leftEnd > 0) g.left = QRectF(0, band, leftEnd, 16);
  const double rightStart = c + tw / 2 + 6;
  if (W - rightStart > 0) g.right = QRectF(rightStart, band, W - rightStart, 16);
  g.thumb = QRectF(c - tw / 2, H / 2 - 22, tw, 44);
  if (const auto d = sliderDivisions(divisions)) {
    for (int k = 0; k <= *d; ++k) {
      const double x = 2 + (static_cast<double>(k) / *d) * L;
      // Stops under the thumb or within 8 of its edges are left out. In the example above with 4
      // divisions, the one at 102 goes and those at 2, 52, 152 and 202 stay.
      if (x > c - tw / 2 - 8 && x < c + tw / 2 + 8) continue;
      g.stops.push_back({QPointF(x, H / 2), rtl ? x >= c : x < c});
    }
  }
  return g;
}

GappedTrackColors gappedTrackColors(const ColorScheme& s, bool enabled) {
  if (enabled) return {s.primary, s.secondaryContainer, s.onPrimary, s.onSecondaryContainer};
  return {s.onSurface.withAlpha(0.38), s.onSurface.withAlpha(0.12), s.inverseOnSurface, s.onSurface};
}

QRectF sliderBubbleRect(double thumbX, double textWidth) {
  const double w = textWidth + 16;
  return {thumbX - w / 2, -42, w, 32};
}

QRectF switchTrackRect(QSizeF box) {
  return {(box.width() - 52) / 2, (box.height() - 32) / 2, 52, 32};
}

QSizeF switchThumbSize(double toggle, double press) {
  // The sine is 0 at both ends and 1 halfway, so the thumb stretches only in transit: 24 x 24 at
  // rest, 34 x 22 in the middle, and 50 x 38 there when fully pressed.
  const double s = std::sin(M_PI * clamp01(toggle));
  const double p = clamp01(press);
  const double restW = 24 + 10 * s, restH = 24 - 2 * s;
  const double pressW = 40 + 10 * s, pressH = 40 - 2 * s;
  return {restW + (pressW - restW) * p, restH + (pressH - restH) * p};
}

QPointF switchThumbCentre(const QRectF& track, double position, bool rtl) {
  const double H = track.height(), W = track.width();
  // Not clamped, or the overshoot would be lost; on a 52 x 32 track 0..1 moves the centre from 16
  // to 36.
  const double q = std::isfinite(position) ? position : 0.0;
  const double d = H / 2 + (W - H) * q;
  return {rtl ? track.right() - d : track.left() + d, track.center().y()};
}

SwitchColors switchColors(const ColorScheme& s, double toggle, bool enabled) {
  const double t = clamp01(toggle);
  if (enabled) return {Color::lerp(s.surfaceContainerHighest, s.primary, t), Color::lerp(s.outline, s.onPrimary, t)};
  return {Color::lerp(s.surfaceContainerHighest.withAlpha(0.12), s.onSurface.withAlpha(0.12), t),
          Color::lerp(s.onSurface.withAlpha(0.38), s.surface, t)};
}

Color switchPressedThumb(Color thumb, double press) {
  return Color::lerp(thumb, Color::fromArgb(0xFFFFFFFF), clamp01(press));
}

}  // namespace quorvex::ui
