// The glass under an alert dialog's card: it finds the card (the first
// Surface below it) wherever the pressed and scaled dialog has put it, and
// paints one pane with its rim there, under the card.
#pragma once

#include "app/ui_toolkit/box_shadow.h"
#include "app/ui_toolkit/glass/liquid_glass_pane.h"
#include "app/ui_toolkit/glass/liquid_glass_rim.h"
#include "app/ui_toolkit/glass/liquid_glass_style.h"
#include "app/ui_toolkit/single_child_view.h"

#include <vector>

namespace quorvex::ui {

class Surface;

constexpr double kAlertRadius = 34;

// The first Surface at or below `root`, depth first in child order.
Surface* surfaceIn(QWidget* root);
// That surface's rectangle in `box`'s coordinates; `box`'s own rectangle
// when it holds none.
QRectF surfaceRectIn(const QWidget* box);

class AlertGlass : public SingleChildView {
 public:
  AlertGlass(LiquidGlassStyle style, LiquidGlassRim rim, std::vector<BoxShadow> shadows, QWidget* parent = nullptr);
  ~AlertGlass() override;
  // Each repaints only when the value differs.
  void setGlassStyle(const LiquidGlassStyle& style);
  void setRim(const LiquidGlassRim& rim);
  void setShadows(std::vector<BoxShadow> shadows);
  const LiquidGlassStyle& glassStyle() const { return style_; }
  const LiquidGlassRim& rim() const { return rim_; }
  // The pane's rectangle of the last paint; none when it painted no pane.
  std::optional<QRectF> paintedPane() const { return painted_; }
  int repaints() const { return repaints_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void changed();
  LiquidGlassStyle style_;
  LiquidGlassRim rim_;
  std::vector<BoxShadow> shadows_;
  LiquidGlassPane pane_;
  std::optional<QRectF> painted_;
  int repaints_ = 0;
};

}  // namespace quorvex::ui
