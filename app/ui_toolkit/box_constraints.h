// Layout constraints in logical pixels: the sizes a parent allows a child.
#pragma once

#include <QMarginsF>
#include <QSizeF>

#include <cmath>
#include <limits>

namespace quorvex::ui {

// Keeps a minimum and a maximum per axis and fits sizes between them. The factories and deflate
// pass their results through sane(), which gives finite minimums from 0 up and maximums no
// smaller; braces alone skip that step, so call sane() on bounds of unknown origin. The constrain
// methods treat each axis on its own.
struct BoxConstraints {
  static constexpr qreal kInfinity = std::numeric_limits<qreal>::infinity();
  qreal minWidth = 0;
  qreal maxWidth = kInfinity;
  qreal minHeight = 0;
  qreal maxHeight = kInfinity;

  static BoxConstraints tight(QSizeF size) { return BoxConstraints{size.width(), size.width(), size.height(), size.height()}.sane(); }
  static BoxConstraints loose(QSizeF size) { return BoxConstraints{0, size.width(), 0, size.height()}.sane(); }
  static BoxConstraints tightFor(qreal width, qreal height) { return BoxConstraints{width, width, height, height}.sane(); }

  bool isTight() const { return minWidth >= maxWidth && minHeight >= maxHeight; }
  bool hasBoundedWidth() const { return maxWidth < kInfinity; }
  bool hasBoundedHeight() const { return maxHeight < kInfinity; }
  BoxConstraints loosen() const { return BoxConstraints{0, maxWidth, 0, maxHeight}; }
  // Margins larger than the space leave 0: a maximum of 30 less 40 of margins is 0, while an
  // infinite maximum stays infinite.
  BoxConstraints deflate(const QMarginsF& m) const {
    const qreal h = m.left() + m.right(), v = m.top() + m.bottom();
    return BoxConstraints{std::max<qreal>(0, minWidth - h), std::max<qreal>(0, maxWidth - h),
                          std::max<qreal>(0, minHeight - v), std::max<qreal>(0, maxHeight - v)}
        .sane();
  }
  qreal constrainWidth(qreal w) const { return clampAxis(w, minWidth, maxWidth); }
  qreal constrainHeight(qreal h) const { return clampAxis(h, minHeight, maxHeight); }
  QSizeF constrain(QSizeF s) const { return {constrainWidth(s.width()), constrainHeight(s.height())}; }
  QSizeF smallest() const { return {constrainWidth(0), constrainHeight(0)}; }
  QSizeF biggest() const { return {constrainWidth(kInfinity), constrainHeight(kInfinity)}; }

  // NaN and negative bounds become 0; a maximum below the minimum becomes it.
  BoxConstraints sane() const {
    // The fallback differs by side: an unusable minimum becomes 0, an unusable maximum becomes no
    // limit.
    auto fix = [](qreal v, qreal fallback) { return std::isnan(v) || v < 0 ? fallback : v; };
    BoxConstraints c{fix(minWidth, 0), fix(maxWidth, kInfinity), fix(minHeight, 0), fix(maxHeight, kInfinity)};
    // No child can be at least infinitely wide, so tightFor(infinity, 40) means any width at a
    // height of exactly 40.
    if (std::isinf(c.minWidth)) c.minWidth = 0;
    if (std::isinf(c.minHeight)) c.minHeight = 0;
    // The minimum wins: 80 to 60 becomes exactly 80.
    if (c.maxWidth < c.minWidth) c.maxWidth = c.minWidth;
    if (c.maxHeight < c.minHeight) c.maxHeight = c.minHeight;
    return c;
  }
  bool operator==(const BoxConstraints&) const = default;

 private:
  // A NaN size becomes the smallest allowed; infinity the largest finite one.
  static qreal clampAxis(qreal v, qreal lo, qreal hi) {
    // Tested first, since comparisons with NaN are false and it would fall through to the last
    // return.
    if (std::isnan(v)) return lo;
    if (v < lo) return lo;
    if (v > hi) return std::isinf(hi) ? (std::isinf(v) ? lo : v) : hi;
    return v;
  }
};

}  // namespace quorvex::ui
