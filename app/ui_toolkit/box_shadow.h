// A drop shadow of a shape: its colour, moved by an offset and blurred by a
// radius (sigma = radius · 0.57735 + 0.5, the usual radius-to-sigma rule).
#pragma once

#include "app/ui_toolkit/color.h"

#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <vector>

class QPainter;

namespace quorvex::ui {

struct BoxShadow {
  Color color{1, 0, 0, 0};
  QPointF offset{};
  double blurRadius = 0;
  double spreadRadius = 0;

  double blurSigma() const { return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0; }
  bool operator==(const BoxShadow& o) const {
    return color == o.color && offset.x() == o.offset.x() && offset.y() == o.offset.y() &&
           blurRadius == o.blurRadius && spreadRadius == o.spreadRadius;
  }
};

// Fills `path` (moved by the shadow's offset) with the shadow's colour,
// Gaussian-blurred by its sigma, on `painter` at its device pixel ratio.
void paintBlurredShape(QPainter& painter, const QPainterPath& path, const BoxShadow& shadow);
// Blurs premultiplied ARGB32 pixels in place by about a Gaussian of `sigma`
// device pixels (three box passes each way); nothing for sigma <= 0.
void blurImage(QImage& premultiplied, double sigma);
// Empties this thread's kept shadow masks: after painting that will not
// come again (thousands of rows gone) they give back what they took.
void dropShadowMasks();

// The box the shadows of a shape with bounds `shape` can reach: each one's
// blur has faded out three sigma beyond its moved, spread shape.
QRectF shadowBounds(const QRectF& shape, const std::vector<BoxShadow>& shadows);

// Paints the shadows of a widget's shape in the nearest ancestor with room
// for them (stacked under the widget, or under the ancestor holding it), so
// they fade out beyond the widget's own box and past its mask. It ignores
// the pointer, follows the widget's (and the ancestors' in between) moves,
// resizes and visibility, and repaints only when the shape, the shadows or
// the scale change.
class ShadowUnderlay : public QWidget {
 public:
  // The shape in the target's coordinates.
  using Shape = std::function<QPainterPath()>;
  ShadowUnderlay(QWidget* target, Shape shape);
  ~ShadowUnderlay() override;

  void setShadows(std::vector<BoxShadow> shadows);
  const std::vector<BoxShadow>& shadows() const { return shadows_; }
  // The shape, or where it sits, may have changed.
  void refresh();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* resolveHost(const QRectF& shape) const;
  void watchChain(QWidget* host);

  QPointer<QWidget> target_;
  Shape shape_;
  std::vector<BoxShadow> shadows_;
  std::vector<QPointer<QWidget>> watched_;
  QPainterPath placed_;  // the shape in this widget's coordinates
  QImage cache_;
  bool stale_ = true;
  bool chainDirty_ = true;
};

}  // namespace quorvex::ui
