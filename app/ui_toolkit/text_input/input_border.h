// The outlines of text fields: shape borders that report their insets,
// scale, interpolate, stroke their outline and fill their interior.
// AppInputBorder is the rounded-superellipse outline, NoInputBorder draws
// none. Borders are immutable and shared; the decorator tells a changed
// outline by identity.
#pragma once

#include "app/ui_toolkit/app_shape.h"

#include <QMarginsF>
#include <QRectF>

#include <memory>
#include <optional>

class QPainter;

namespace quorvex::ui {

class InputBorder;
class AppInputBorder;
using InputBorderPtr = std::shared_ptr<const InputBorder>;
using AppInputBorderPtr = std::shared_ptr<const AppInputBorder>;

// The line scaled by t: width × t (never negative), no line at t <= 0.
BorderSide scaleBorderSide(const BorderSide& side, double t);
// Each corner interpolated.
CornerRadii lerpRadii(const CornerRadii& a, const CornerRadii& b, double t);

class InputBorder {
 public:
  explicit InputBorder(BorderSide side) : side_(side) {}
  virtual ~InputBorder() = default;

  const BorderSide& borderSide() const { return side_; }

  virtual QMarginsF dimensions() const = 0;
  virtual InputBorderPtr scale(double t) const = 0;
  // This border as the end of an interpolation that starts at `a` (none
  // for an absent start); null when it cannot say.
  virtual InputBorderPtr lerpFrom(const InputBorder* a, double t) const;
  // This border as the start of one that ends at `b`; null when it cannot say.
  virtual InputBorderPtr lerpTo(const InputBorder* b, double t) const;
  // Strokes the outline of `rect`.
  virtual void paint(QPainter& painter, const QRectF& rect, Qt::LayoutDirection direction) const = 0;
  // Fills the shape of `rect` with `color`.
  virtual void paintInterior(QPainter& painter, const QRectF& rect, const Color& color,
                             Qt::LayoutDirection direction) const = 0;
  // Same kind and the same values.
  virtual bool equals(const InputBorder& other) const = 0;

 private:
  BorderSide side_;
};

class AppInputBorder : public InputBorder {
 public:
  // A solid black 1-px line drawn inside; radius 16 on every corner.
  static BorderSide defaultSide() { return BorderSide{kBlack, 1.0, BorderStyle::solid, -1.0}; }
  explicit AppInputBorder(BorderSide side = defaultSide(), CornerRadii radius = AppRadius::all(16))
      : InputBorder(side), radius_(radius) {}
  static AppInputBorderPtr make(BorderSide side = defaultSide(), CornerRadii radius = AppRadius::all(16)) {
    return std::make_shared<const AppInputBorder>(side, radius);
  }

  const CornerRadii& borderRadius() const { return radius_; }
  AppInputBorderPtr copyWith(std::optional<CornerRadii> radius, std::optional<BorderSide> side) const;
  RoundedSuperellipseBorder shape() const { return {radius_, borderSide()}; }

  // The side's width on every edge.
  QMarginsF dimensions() const override;
  InputBorderPtr scale(double t) const override;
  // From another AppInputBorder: side and radius interpolated; from none:
  // scaled by t; otherwise no answer.
  InputBorderPtr lerpFrom(const InputBorder* a, double t) const override;
  // To another AppInputBorder: side and radius interpolated; otherwise the
  // general answer of a shape border.
  InputBorderPtr lerpTo(const InputBorder* b, double t) const override;
  void paint(QPainter& painter, const QRectF& rect, Qt::LayoutDirection direction) const override;
  void paintInterior(QPainter& painter, const QRectF& rect, const Color& color,
                     Qt::LayoutDirection direction) const override;
  bool equals(const InputBorder& other) const override;

 private:
  CornerRadii radius_;
};

// No outline; the interior is the whole rectangle, square corners.
class NoInputBorder : public InputBorder {
 public:
  NoInputBorder() : InputBorder(BorderSide::none()) {}
  // The one shared instance.
  static const InputBorderPtr& instance();

  QMarginsF dimensions() const override { return {}; }
  InputBorderPtr scale(double) const override { return instance(); }
  void paint(QPainter&, const QRectF&, Qt::LayoutDirection) const override {}
  void paintInterior(QPainter& painter, const QRectF& rect, const Color& color,
                     Qt::LayoutDirection direction) const override;
  bool equals(const InputBorder& other) const override;
};

// The general interpolation of two shape borders: the same object (or two
// absent ones) stays; else the end is asked (lerpFrom), then the start
// (lerpTo); without an answer the start shows while t < 0.5, the end from
// 0.5 on, so unlike borders switch halfway.
InputBorderPtr lerpInputBorder(const InputBorderPtr& a, const InputBorderPtr& b, double t);

// A tween over nullable borders, through lerpInputBorder.
struct BorderTween {
  InputBorderPtr begin;
  InputBorderPtr end;
  InputBorderPtr lerp(double t) const { return lerpInputBorder(begin, end, t); }
  // As lerp, but exactly the begin at t <= 0 and the end at t >= 1.
  InputBorderPtr transform(double t) const { return t <= 0 ? begin : t >= 1 ? end : lerp(t); }
};

}  // namespace quorvex::ui
