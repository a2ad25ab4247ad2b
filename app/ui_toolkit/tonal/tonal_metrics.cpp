/*
 * Stateless helpers turn sizes, flags and animation values into what a button, hover mark or chip
 * paints. For the mark, the fade and the slide run apart: markAlpha makes an opacity from one, and
 * markPaintRect picks or blends rectangles with the other. The only objects kept are two constant
 * springs, built on first use.
 */
#include "app/ui_toolkit/tonal/tonal_metrics.h"

#include <algorithm>
#include <chrono>

namespace quorvex::ui {

double sideOf(TonalButtonSize size) {
  switch (size) {
    case TonalButtonSize::bar: return 44;
    case TonalButtonSize::docked: return 48;
    case TonalButtonSize::section: return 36;
    case TonalButtonSize::compact: return 32;
  }
  return 44;
}

double iconSizeOf(TonalButtonSize size) {
  switch (size) {
    case TonalButtonSize::bar:
    case TonalButtonSize::docked: return 24;
    case TonalButtonSize::section:
    case TonalButtonSize::compact: return 20;
  }
  return 24;
}

// Embedded rules out both looks and goo wins over glass, so goo must be settled before the glass
// line reads it. Glass wanted on goo, not embedded, gives goo, no glass and a transparent fill.
TonalLook tonalLookOf(bool embedded, bool glassWanted, bool onGoo) {
  TonalLook look;
  look.goo = !embedded && onGoo;
  look.glass = glassWanted && !embedded && !look.goo;
  look.transparentFill = embedded || look.glass || look.goo;
  return look;
}

const SpringDescription& markFadeSpring() {
  static const SpringDescription s = SpringDescription::withDurationAndBounce(std::chrono::milliseconds(380), 0.0);
  return s;
}

const SpringDescription& markSlideSpring() {
  static const SpringDescription s{1.0, 2350.0, 92.10591729091024};
  return s;
}

double markAlpha(double fade) { return kMarkOpacity * std::min(fade, 1.0); }

QRectF markRectOf(const QRectF& slot) { return slot.adjusted(2, 4, -2, -4); }

// Rectangles that don't meet give a negative size, not a null one: spans 0..10 and 20..30 yield
// left 20, right 10.
QRectF clipMarkRect(const QRectF& r, const QRectF& clip) {
  const double l = std::max(r.left(), clip.left()), t = std::max(r.top(), clip.top());
  const double rt = std::min(r.right(), clip.right()), b = std::min(r.bottom(), clip.bottom());
  return QRectF(QPointF(l, t), QPointF(rt, b));
}

// t is not clamped, so a slide that overshoots carries the rectangle past b: edges 0 and 100 at
// 1.02 give 102.
QRectF lerpRect(const QRectF& a, const QRectF& b, double t) {
  auto mix = [t](double x, double y) { return x + (y - x) * t; };
  return QRectF(QPointF(mix(a.left(), b.left()), mix(a.top(), b.top())),
                QPointF(mix(a.right(), b.right()), mix(a.bottom(), b.bottom())));
}

std::optional<QRectF> markPaintRect(bool hidden, const std::optional<QRectF>& slot,
                                    const std::optional<QRectF>& from, double slide) {
  if (hidden) return std::nullopt;
  if (!slot) return from;
  if (!from) return slot;
  return lerpRect(*from, *slot, slide);
}

ChipLook chipLookOf(bool hasDeleted, bool hasPressed, bool selected) {
  ChipLook look;
  look.deletable = hasDeleted;
  look.selectedLook = selected && !hasDeleted;
  look.isStatic = !hasDeleted && !hasPressed;
  look.tap = hasDeleted ? ChipLook::Tap::deleted : hasPressed ? ChipLook::Tap::pressed : ChipLook::Tap::none;
  look.rightPadding = hasDeleted ? 12 : 16;
  return look;
}

double tonalChipWidthFor(double labelWidth) { return labelWidth + 2 * kTonalChipPadX; }

double capHeightOf(double fontSize, double textScale) { return fontSize * textScale * 0.7; }

// Solves top + baseline - capHeight / 2 = height / 2. Height 32, cap height 10 and baseline 15
// give 6, so the band runs from 11 to 21 with 11 free on both sides.
double capCenteredTop(double height, double capHeight, double baseline) {
  return (height + capHeight) / 2 - baseline;
}

}  // namespace quorvex::ui
