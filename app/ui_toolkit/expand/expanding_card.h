// A card that opens into its page. With `push` the page is an ordinary card
// page; with `expand` it grows out of the card (ExpandRoute) and shrinks
// back into it, and the open page can be dragged away, sideways toward the
// end edge or down, to fly back into the card. While the page is open a
// gap of the card's size holds its place in the list.
#pragma once

#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/expand/expand_geometry.h"
#include "app/ui_toolkit/navigator/hideable.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/view.h"

#include <QPixmap>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <optional>

namespace quorvex::ui {

class Hideable;
class ExpandRoute;

// `push` comes first: list items pass it and open a plain card page.
enum class ExpandTransition { push, expand };
QString toString(ExpandTransition transition);  // "ExpandTransition.<name>"

class ExpandingCard : public View {
 public:
  using ClosedBuilder = std::function<QWidget*(std::function<void()> open)>;
  using OpenBuilder = std::function<QWidget*(std::function<void(const QVariant& returnValue)> close)>;
  ExpandingCard(ClosedBuilder closedBuilder, OpenBuilder openBuilder, ExpandTransition transition,
                RoundedSuperellipseBorder shape = {}, QWidget* parent = nullptr);

  // Called with the page's result when it closes.
  std::function<void(const QVariant&)> onClosed;
  void open();

  ExpandTransition transition() const { return transition_; }
  const RoundedSuperellipseBorder& shape() const { return shape_; }
  Hideable* holder() const { return holder_; }
  QWidget* closedView() const { return closed_; }
  Route* lastRoute() const { return route_; }
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;

 private:
  friend class ExpandRoute;
  ClosedBuilder closedBuilder_;
  OpenBuilder openBuilder_;
  ExpandTransition transition_;
  RoundedSuperellipseBorder shape_;
  Hideable* holder_;
  QWidget* closed_;
  QPointer<Route> route_;
};

class ExpandTransitionView;

class ExpandRoute : public PageRoute {
 public:
  ExpandRoute(ExpandingCard* card, PageBuilder builder);
  ~ExpandRoute() override;

  DragBack* dragBack() override;
  // The list below shrinks back rather than sliding aside.
  bool recedesRouteBelow() const override { return true; }
  Duration transitionDuration() const override;
  Duration reverseTransitionDuration() const override;

  // The card's rectangle in the navigator at rest (none until measured),
  // and its width for the corner radius.
  std::optional<QRectF> closedRect() const { return closedRect_; }
  bool closedInRoute() const { return closedInRoute_; }
  bool sourceRecedes() const { return sourceRecedes_; }
  // The card as the frame should start from, receded with its page.
  std::optional<QRectF> closedRectIn(QSizeF size) const;
  double borderRadius() const { return borderRadius_; }
  const QPixmap& closedPicture() const { return closedPicture_; }
  Hideable* holder() const { return holder_; }

  // Drag state, published for the transition view.
  bool following() const;
  DragLock dragAxis() const { return axis_; }
  QPointF dragStart() const { return dragStart_; }
  QPointF dragOffset() const { return dragOffset_; }
  const DragDismiss* dismissal() const { return dismissal_.get(); }
  double dragProgress() const;
  std::optional<double> barItemsUncovering() const override;
  BarItems computeBarItems() const override;
  ExpandTransitionView* view() const { return view_; }

  // Measures the card now; after the next frame when `delayed` (and only
  // if the route has not closed by then).
  void measure(bool delayed);

 protected:
  void didPush() override;
  bool didPop(const QVariant& result) override;
  void dispose() override;
  QWidget* buildTransitions(QWidget* parent, QWidget* page) override;

 private:
  class Drag;
  friend class Drag;
  void measureNow();
  void returnClosedChild();
  void flyBack();
  QPointer<ExpandingCard> card_;
  QPointer<Hideable> holder_;
  QPointer<Route> source_;
  std::optional<QRectF> closedRect_;
  double measuredWidth_ = 0;
  double borderRadius_ = 0;
  bool closedInRoute_ = false;
  bool sourceRecedes_ = false;
  QPixmap closedPicture_;
  std::unique_ptr<Drag> drag_;
  DragLock axis_ = DragLock::none;
  QPointF dragStart_;
  QPointF dragOffset_;
  std::shared_ptr<DragDismiss> dismissal_;
  QPointF releaseVelocity_;
  ExpandTransitionView* view_ = nullptr;
  DragBackDetector* detector_ = nullptr;
  int statusListener_ = 0;
};

// Draws the container transform: a frame (rectangle, radius, shadow) that
// grows from the card to the whole page, the card's picture and the page's
// picture cross-fading inside it. At rest it steps aside for the live page.
class ExpandTransitionView : public QWidget {
 public:
  ExpandTransitionView(ExpandRoute* route, QWidget* page, QWidget* parent);
  // The frame now, none at rest.
  std::optional<ZoomFrame> frame() const;
  ExpandEnds ends() const;
  double pageOpacity() const;
  double cardOpacity() const;
  const std::optional<ExpandCut>& cut() const { return cut_; }
  bool light() const { return light_; }
  QWidget* page() const { return page_; }
  // Retakes the page's picture (after the page changed under a drag).
  void refreshPicture();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void changed();
  QPointer<ExpandRoute> route_;
  QPointer<QWidget> page_;
  QPixmap pagePicture_;
  std::optional<ExpandCut> cut_;
  bool light_ = true;
  bool rightToLeft_ = false;
};

}  // namespace quorvex::ui
