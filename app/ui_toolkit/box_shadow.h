// A drop shadow of a shape: its colour, moved by an offset and blurred by a
// radius (sigma = radius · 0.57735 + 0.5, the usual radius-to-sigma rule).
#pragma once

#include "app/ui_toolkit/color.h"

#include <QPointF>

class QImage;
class QPainter;
class QPainterPath;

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

}  // namespace quorvex::ui
