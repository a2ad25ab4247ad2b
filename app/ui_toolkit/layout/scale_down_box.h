// A box that shows its child at the child's own size when it fits and
// scales it down as a whole (never up) when it does not, aligned to the
// start and centred across. Taps and hovers over the scaled picture reach
// the child's widgets where they are drawn.
#pragma once

#include "app/ui_toolkit/single_child_view.h"

#include <QPointF>
#include <QSizeF>

class QMouseEvent;

namespace quorvex::ui {

struct ScaleDownFit {
  double scale = 1;
  QPointF origin;  // where the child's top-left is drawn, in the box
  bool operator==(const ScaleDownFit&) const = default;
};

// The scale (at most 1) that fits `natural` into `box`, and where the
// scaled child stands: at the start edge (the right one when `rightToLeft`)
// and centred vertically. Empty or non-finite sizes give scale 1 at the
// start.
ScaleDownFit scaleDownFit(QSizeF natural, QSizeF box, bool rightToLeft = false);
// A point of the box to the child's own coordinates.
QPointF scaleDownToChild(const ScaleDownFit& fit, QPointF boxPoint);

class ScaleDownBox : public SingleChildView {
 public:
  explicit ScaleDownBox(QWidget* child = nullptr, QWidget* parent = nullptr);
  const ScaleDownFit& fit() const { return fit_; }
  // The width the child asks for (its widest intrinsic width for a child
  // that fills any width) and the height it takes at that width, each at
  // least the child's minimum size.
  QSizeF naturalSize() const;
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;
  void childChanged() override;
  // Sees the box's own mouse events ahead of the gesture binding, which
  // would otherwise take the press as the box's and drop the handed-on one.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Whether the event was handed to a widget of the child.
  bool forward(QMouseEvent* event);
  ScaleDownFit fit_;
  QPointer<QWidget> pressTarget_;
};

}  // namespace quorvex::ui
