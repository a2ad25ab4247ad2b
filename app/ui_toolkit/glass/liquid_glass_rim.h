// The rim of floating glass cards: a thin dark line just outside the
// outline and a bright shine just inside it, strongest at the top and
// bottom middles.
#pragma once

#include "app/ui_toolkit/glass/corner_geometry.h"

#include <QRectF>
#include <QSizeF>

#include <array>
#include <cstddef>
#include <utility>

class QPainter;

namespace quorvex::ui {

struct LiquidGlassRim {
  double lineEnd = 0;
  double lineQuarter = 0;
  double lineMiddle = 0;
  double shine = 0;

  // Menus and popups; alert dialogs.
  static LiquidGlassRim menu(bool dark) { return dark ? LiquidGlassRim{0.27, 0.1, 0.02, 0.22} : LiquidGlassRim{0.25, 0.15, 0.09, 0.16}; }
  static LiquidGlassRim alert(bool dark) { return dark ? LiquidGlassRim{0.75, 0.1, 0.03, 0.22} : LiquidGlassRim{0.35, 0.22, 0.12, 0.16}; }

  // All four multiplied by t clamped to 0..1 (NaN as 0).
  LiquidGlassRim scale(double t) const;
  bool operator==(const LiquidGlassRim&) const = default;
  std::size_t hash() const;
  // Non-finite fields as 0.
  LiquidGlassRim sane() const;

  // The dark line just outside the rounded superellipse of `rect`.
  void paintLine(QPainter& painter, const QRectF& rect, double radius) const;
  // The shine rings on the processor (the frost fallback's rim).
  void paintShine(QPainter& painter, const QRectF& rect, double radius) const;
  // The 40 shine values the glass shader reads.
  ShineValues uniforms(QSizeF size, double radius) const;
};

// The radius clamped to 0..half the shorter side.
double rimRoundOf(QSizeF size, double radius);
// Eight (angle, lit) pairs on the top-right quarter, angles from straight
// up clockwise, never decreasing.
std::array<std::pair<double, double>, 8> rimTurns(QSizeF size, double radius);
// 29 (position, lit) stops of a clockwise sweep starting at the right middle.
std::array<std::pair<double, double>, 29> rimSweepStops(QSizeF size, double radius);

}  // namespace quorvex::ui
