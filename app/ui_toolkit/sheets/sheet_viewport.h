// The widgets that place a bottom sheet: the viewport fills the route's
// page, asks the model for the sheet's height and gives the sheet its
// geometry (slid by the presentation, floated 8·float in from each side
// and lifted 8·float off the bottom, receded under a covering sheet); the
// content box gives the content its height limit and runs the measuring
// pass the model asks for. The sheet's geometry is what it visibly covers
// (its mask is the rounded outline), so a press elsewhere reaches the
// barrier below.
#pragma once

#include "app/ui_toolkit/app_shape.h"

#include <QPointer>
#include <QRectF>
#include <QRegion>
#include <QWidget>

#include <functional>

namespace quorvex::ui {

class SheetModel;
class AnimationProxy;
template <typename T>
class ValueNotifier;

// Where the sheet is drawn: scale g, then a translation by (dx, dy); the
// visible height is in the sheet's own coordinates.
struct SheetPlacement {
  double floatValue = 0;
  double visibleHeight = 0;
  double scale = 1;
  double dx = 0;
  double dy = 0;
  // The visible part on screen, in viewport coordinates.
  QRectF rectIn(double viewportWidth) const {
    return QRectF(dx, dy, viewportWidth * scale, visibleHeight * scale);
  }
};

struct SheetPlacementInput {
  double presentation = 1;  // p
  double floatValue = 0;    // the model's float once arrived
  bool arrived = true;
  double sheetHeight = 0;
  double firstStop = 0;
  double cover = 0;       // the covering route's entry
  double coverReach = 0;  // the covering sheet's reach
  double reach = 0;       // this sheet's own reach
  double width = 0, height = 0, keyboard = 0;
};
SheetPlacement sheetPlacement(const SheetPlacementInput& in);

// Lays the content out at the model's limit (plus the floating slack) and
// measures it when the model asks.
class SheetContent : public QWidget {
 public:
  SheetContent(SheetModel* model, QWidget* child, QWidget* parent = nullptr);
  ~SheetContent() override;
  QWidget* child() const { return child_; }
  // Lays the child out for `limit` at `width`; returns the extent used.
  double layoutFor(double limit, int width);
  double lastExtent() const { return lastExtent_; }
  // The sheet's drawn width changed (the float follows the presentation).
  void setWidth(int width);
  // The viewport's width: the sheet drawn narrower than it floats.
  void setFullWidth(double width) { fullWidth_ = width; }
  // Called when the content asks to be measured again.
  void setOnLayoutRequest(std::function<void()> fn) { onLayoutRequest_ = std::move(fn); }

 protected:
  bool event(QEvent* event) override;

 private:
  double naturalHeight(int width, double max) const;
  // How much narrower than the viewport the sheet is drawn.
  double drawnScale(int width) const;
  void placeChild(int width);
  SheetModel* model_;
  QPointer<QWidget> child_;
  double lastExtent_ = -1;
  double extent_ = 0, height_ = 0, fullWidth_ = 0;
  std::function<void()> onLayoutRequest_;
};

class SheetViewport : public QWidget {
 public:
  // `presentation` and `cover` are the route's animation and the cover it
  // is given; `coverReach` the covering sheet's reach (may be null).
  SheetViewport(SheetModel* model, AnimationProxy* presentation, AnimationProxy* cover,
                ValueNotifier<double>* coverReach, QWidget* parent = nullptr);
  ~SheetViewport() override;

  // The sheet (it paints the page surface) and the content box inside it.
  QWidget* sheet() const { return sheet_; }
  void setContent(SheetContent* content);
  SheetContent* content() const { return content_; }
  // The covered sheet's reach is written here after each layout.
  void setPreviousCoverReach(ValueNotifier<double>* reach) { previousReach_ = reach; }

  void setKeyboard(double inset);
  void setDisplayCorners(const CornerRadii& corners);
  double sheetHeight() const { return sheetHeight_; }
  SheetPlacement placement() const;
  CornerRadii cornerRadii() const;
  void relayout();
  // Told the viewport's hit area after each placement (the page around it
  // takes the same mask, so presses elsewhere reach the barrier).
  void setOnMask(std::function<void(const QRegion&)> fn) { onMask_ = std::move(fn); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();
  SheetModel* model_;
  AnimationProxy* presentation_;
  AnimationProxy* cover_;
  ValueNotifier<double>* coverReach_;
  ValueNotifier<double>* previousReach_ = nullptr;
  QWidget* sheet_;
  SheetContent* content_ = nullptr;
  double keyboard_ = 0;
  CornerRadii display_;
  double sheetHeight_ = 0;
  mutable bool arrived_ = false;
  bool inLayout_ = false;
  std::function<void(const QRegion&)> onMask_;
};

}  // namespace quorvex::ui
