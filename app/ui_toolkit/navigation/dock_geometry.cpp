/*
 * Computes the dock's sizes, slot positions, lens shape and tint split from plain numbers, with no
 * state kept. `dockLayout` gives the inset, lens width and pitch that the slot functions share;
 * these work from the start edge, and `fromStartEdge` mirrors the result for right-to-left text.
 */
#include "app/ui_toolkit/navigation/dock_geometry.h"

#include "app/ui_toolkit/layout/spring.h"

#include <algorithm>
#include <cmath>

namespace quorvex::ui::dock {

double heightOf(double textScale) { return 52 + 10 * (std::isfinite(textScale) && textScale > 0 ? textScale : 1.0); }

double bottomMarginOf(double bottomPadding) { return std::max(bottomPadding, kSideMargin); }

double insetOf(double textScale, double bottomPadding) { return heightOf(textScale) + bottomMarginOf(bottomPadding); }

// A frame of 390 leaves 348: three destinations take 274, while four would need 360 and are held
// to 348.
double pillWidth(double frameWidth, int count) {
  const double available = std::max(0.0, frameWidth - 2 * kSideMargin);
  if (count >= 5) return available;
  return std::min(available, std::max(0, count) * kCellCap + 16);
}

// Both multi-slot cases put the lens flush with the box edge at the first and last slot. With 352
// and 4 slots the pitch is 86 and the lens 94. With 318 and 5 slots the lens stays at 84, the
// pitch becomes 58.5 and the inset 12.75.
DockLayout dockLayout(double a, int n) {
  if (n < 2) return {4, a, a - 8};
  const double s = (a - 8) / n;
  if (8 + s >= 84) return {4, 8 + s, s};
  const double lens = std::min(a, 84.0);
  const double pitch = (a - lens) / (n - 1);
  return {(lens - pitch) / 2, lens, pitch};
}

double slotCentre(const DockLayout& layout, int index) { return layout.leadingInset + (index + 0.5) * layout.pitch; }

QRectF cellRect(const DockLayout& l, int index, double innerHeight) {
  return {l.leadingInset + index * l.pitch, 0, l.pitch, innerHeight};
}

QRectF hoverRect(const DockLayout& l, double position, double innerHeight) {
  return {l.leadingInset + (position + 0.5) * l.pitch - l.lensWidth / 2, 0, l.lensWidth, innerHeight};
}

QRectF fromStartEdge(const QRectF& r, double boxWidth, bool rtl) {
  if (!rtl) return r;
  return {boxWidth - r.right(), r.top(), r.width(), r.height()};
}

int lastIndex(int count) { return std::max(count - 1, 0); }

int indexAt(double position, int count) {
  // Checked first, because converting a non-finite value to int is undefined.
  if (!std::isfinite(position)) return 0;
  return std::clamp(static_cast<int>(std::round(position)), 0, lastIndex(count));
}

// Leans a fifth of the way from the nearest slot towards the position: 1.4 gives 1.08.
double leanAt(double position, int count) {
  const int i = indexAt(position, count);
  return i + (position - i) * 0.2;
}

double positionAt(double x, const DockLayout& layout, int count) {
  // An inner box of 8 px or less leaves no pitch to divide by.
  if (!(layout.pitch > 0)) return 0;
  // The inverse of `slotCentre`, after removing the pill's padding: with inset 4 and pitch 86, x =
  // 137 is slot 1. Beyond either end only the excess is rubber-banded.
  const double pos = (x - kPillPadding - layout.leadingInset) / layout.pitch - 0.5;
  const int last = lastIndex(count);
  if (pos < 0) return ui::rubberBand(pos, kOverscroll);
  if (pos > last) return last + ui::rubberBand(pos - last, kOverscroll);
  return pos;
}

// Lift grows the lens by up to 16 at a lift of 1, and a positive jelly widens it while flattening
// it, about the same centre.
QRectF lensRect(double h, double lift, double pitch, double x, double jelly, double w) {
  const double width = (w + 16 * lift) * (1 + jelly);
  const double left = (x + 0.5) * pitch - width / 2;
  const double height = (16 * lift + h) * (1 - 1.4 * jelly);
  return {left, (h - height) / 2, width, height};
}

double labelScale(double available, double widest) {
  // 76 available for 80 gives 0.95; for 100 the floor of 0.9 holds, and `labelCut` then reports
  // that 90 still does not fit.
  if (available < widest && widest > 0) return std::max(available / widest, 0.9);
  return 1.0;
}

bool labelCut(double width, double scale, double available) { return width * scale > available; }

std::optional<QPointF> hitSlopTarget(QSizeF size, QPointF p) {
  const QRectF box(QPointF(0, 0), size);
  if (size.width() > 0 && size.height() > 0 && box.contains(p)) return p;
  if (!(size.width() > 0) || !(size.height() > 0)) return std::nullopt;
  if (p.x() < -kHitSlop || p.y() < -kHitSlop || p.x() > size.width() + kHitSlop || p.y() > size.height() + kHitSlop)
    return std::nullopt;
  const double s = std::min(size.width(), size.height());
  // A near miss moves to mid-height and at least half the shorter side from the ends: (-5, 10) on
  // a 348 × 62 box lands at (31, 31).
  return QPointF(std::clamp(p.x(), s / 2, std::max(s / 2, size.width() - s / 2)), size.height() / 2);
}

namespace {

// Scales about the box's centre and shifts afterwards, so the shift itself is not magnified.
QTransform dockMotionMatrix(QSizeF box, double k, double shift) {
  if (k == 1 && shift == 0) return {};
  const QPointF c(box.width() / 2, box.height() / 2);
  QTransform m = QTransform::fromTranslate(-c.x(), -c.y());
  m *= QTransform::fromScale(k, k);
  m *= QTransform::fromTranslate(c.x() + shift, c.y());
  return m;
}

}  // namespace

LensTintPlan lensTintPlan(QSizeF item, double lensPosition, int index, double lensWidth, double jelly, double lift,
                          double parallax, bool rtl) {
  LensTintPlan plan;
  const double w = item.width();
  // Subtracting the index expresses the lens in this item's own coordinates, where its cell starts
  // at 0.
  QRectF b = lensRect(item.height(), lift, w, lensPosition - index, jelly, lensWidth);
  if (rtl) b = QRectF(QPointF(w - b.right(), b.top()), QPointF(w - b.left(), b.bottom()));
  plan.lensBounds = b;
  const double shift = parallax * w * (rtl ? -1 : 1);
  plan.outside = dockMotionMatrix(item, 1, shift);
  plan.inside = dockMotionMatrix(item, 1 + 0.16 * lift, shift);
  // Narrowed by 4 on each side so that a lens merely grazing the item costs no split. Both
  // transforms are tested, as the magnified item can reach further than the plain one.
  const QRectF narrowed = b.adjusted(4, 0, -4, 0);
  const QRectF plain(QPointF(0, 0), item);
  plan.needsSplit = narrowed.intersects(plan.outside.mapRect(plain)) || narrowed.intersects(plan.inside.mapRect(plain));
  return plan;
}

double contrastBetween(const Color& a, const Color& b) {
  const double la = a.computeLuminance(), lb = b.computeLuminance();
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Steps upwards rather than bisecting, since contrast can dip before it rises when the blend
// passes the label's luminance. A pane that already suffices returns 0.
double legibilityVeilAlpha(const Color& pane, const Color& veil, const Color& label, double minContrast) {
  for (int step = 0; step <= 50; ++step) {
    const double k = step / 50.0;
    if (contrastBetween(Color::lerp(pane, veil, k), label) >= minContrast) return k;
  }
  return 1;
}

}  // namespace quorvex::ui::dock
