/*
 * Scales, blends, compares and fills text field outlines, returning new shared borders instead of
 * changing existing ones. lerpInputBorder drives the blending: it asks the end border, then the
 * start, and each handles its own kind before falling back to the InputBorder base, which answers
 * only for an absent partner. A null result means "no answer" and passes the question on.
 */
#include "app/ui_toolkit/text_input/input_border.h"

#include <QPainter>

#include <algorithm>

namespace quorvex::ui {

BorderSide scaleBorderSide(const BorderSide& side, double t) {
  return BorderSide{side.color, std::max<qreal>(0.0, side.width * t), t <= 0.0 ? BorderStyle::none : side.style,
                    side.strokeAlign};
}

CornerRadii lerpRadii(const CornerRadii& a, const CornerRadii& b, double t) {
  auto mix = [t](qreal x, qreal y) { return x + (y - x) * t; };
  return {mix(a.topLeft, b.topLeft), mix(a.topRight, b.topRight), mix(a.bottomRight, b.bottomRight),
          mix(a.bottomLeft, b.bottomLeft)};
}

InputBorderPtr InputBorder::lerpFrom(const InputBorder* a, double t) const {
  return a == nullptr ? scale(t) : nullptr;
}

InputBorderPtr InputBorder::lerpTo(const InputBorder* b, double t) const {
  // The outline shrinks as t grows: at t = 0.25 towards no border it is scaled by 0.75.
  return b == nullptr ? scale(1.0 - t) : nullptr;
}

AppInputBorderPtr AppInputBorder::copyWith(std::optional<CornerRadii> radius, std::optional<BorderSide> side) const {
  // make() takes the side first, the reverse of this method's parameter order.
  return make(side.value_or(borderSide()), radius.value_or(radius_));
}

QMarginsF AppInputBorder::dimensions() const {
  const qreal w = borderSide().width;
  return {w, w, w, w};
}

InputBorderPtr AppInputBorder::scale(double t) const {
  const CornerRadii r = radius_;
  // Radii shrink together with the line, but unlike its width they are not held at zero for a
  // negative t.
  return make(scaleBorderSide(borderSide(), t), {r.topLeft * t, r.topRight * t, r.bottomRight * t, r.bottomLeft * t});
}

InputBorderPtr AppInputBorder::lerpFrom(const InputBorder* a, double t) const {
  if (const auto* from = dynamic_cast<const AppInputBorder*>(a))
    return make(BorderSide::lerp(from->borderSide(), borderSide(), t), lerpRadii(from->radius_, radius_, t));
  // Reached with null or another kind of border; the base scales for null and gives no answer for
  // the rest.
  return InputBorder::lerpFrom(a, t);
}

InputBorderPtr AppInputBorder::lerpTo(const InputBorder* b, double t) const {
  if (const auto* to = dynamic_cast<const AppInputBorder*>(b))
    return make(BorderSide::lerp(borderSide(), to->borderSide(), t), lerpRadii(radius_, to->radius_, t));
  return InputBorder::lerpTo(b, t);
}

void AppInputBorder::paint(QPainter& painter, const QRectF& rect, Qt::LayoutDirection) const {
  shape().paint(painter, rect);
}

void AppInputBorder::paintInterior(QPainter& painter, const QRectF& rect, const Color& color,
                                   Qt::LayoutDirection) const {
  const QPainterPath path = roundedSuperellipsePath(rect, radius_);
  if (path.isEmpty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(path, color.toQColor());
  painter.restore();
}

bool AppInputBorder::equals(const InputBorder& other) const {
  const auto* o = dynamic_cast<const AppInputBorder*>(&other);
  return o && o->borderSide() == borderSide() && o->radius_ == radius_;
}

const InputBorderPtr& NoInputBorder::instance() {
  // Sharing one object lets lerpInputBorder see two absent outlines as the same by pointer.
  static const InputBorderPtr none = std::make_shared<const NoInputBorder>();
  return none;
}

void NoInputBorder::paintInterior(QPainter& painter, const QRectF& rect, const Color& color,
                                  Qt::LayoutDirection) const {
  painter.fillRect(rect, color.toQColor());
}

// There are no values to compare, so being of this kind is enough.
bool NoInputBorder::equals(const InputBorder& other) const { return dynamic_cast<const NoInputBorder*>(&other); }

InputBorderPtr lerpInputBorder(const InputBorderPtr& a, const InputBorderPtr& b, double t) {
  if (a == b) return a;
  InputBorderPtr result;
  if (b) result = b->lerpFrom(a.get(), t);
  // From an AppInputBorder to a NoInputBorder both questions return null, so the start shows at t
  // = 0.4 and the end at 0.5. With a null end only the start is asked, and it scales itself away.
  if (!result && a) result = a->lerpTo(b.get(), t);
  if (result) return result;
  return t < 0.5 ? a : b;
}

}  // namespace quorvex::ui
