// The edit menu's view: a one-line bar of text actions; when not all fit,
// a round more button at its end unfolds the bar into a card listing every
// action, the bar's frame morphing into the card's.
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/popups/edit_menu_layout.h"
#include "app/ui_toolkit/popups/popup_menu_item.h"
#include "app/ui_toolkit/view.h"

#include <memory>
#include <vector>

namespace quorvex::ui {

class LiquidGlassPane;
struct LiquidGlassStyle;
struct ColorScheme;

// The edit menu's own glass, by the scheme's brightness.
LiquidGlassStyle editMenuGlassStyle(bool dark);

class EditMenuBar : public View {
 public:
  static constexpr Duration kUnfold = std::chrono::milliseconds(450);

  explicit EditMenuBar(std::vector<PopupMenuItem> items, QWidget* parent = nullptr);
  ~EditMenuBar() override;
  // New actions always start folded.
  void setItems(std::vector<PopupMenuItem> items);
  const std::vector<PopupMenuItem>& items() const { return items_; }
  // The cells' widths for the labels in the theme's subheadline style.
  std::vector<double> cellWidths() const;
  // Where the bar and card go, in the route's coordinates; the view covers
  // the frame's bounds.
  void setFrame(const EditMenuFrame& frame);
  const EditMenuFrame& frame() const { return frame_; }
  double unfolded() const { return unfold_->value(); }
  // The opening, 0..1 along the route's curves: the menu grows from 20 %
  // about its edge nearest the selection while it fades in.
  void setOpened(double opened);
  double opened() const { return opened_; }
  // Unfolds the bar into the card (the more button).
  void unfold();
  // The frame now shown, in this view's coordinates.
  QRectF shownFrame() const;
  QRectF cellRect(int index) const;
  QRectF moreRect() const;
  QRectF cardRowRect(int index) const;
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QPointF origin() const { return frame_.bounds.topLeft(); }
  std::vector<PopupMenuItem> items_;
  EditMenuFrame frame_;
  std::unique_ptr<AnimationController> unfold_;
  std::unique_ptr<LiquidGlassPane> pane_;
  double opened_ = 1;
};

// The curves of the edit menu: the unfold's and the opening's springs.
CurvePtr editMenuUnfoldCurve();
CurvePtr editMenuOpenCurve();

}  // namespace quorvex::ui
