/*
 * Turns a route's animation value and the page's size into the rectangle, masks and background of
 * a modal card, for two kinds of sheet. Each route's buildPage wraps the builder's widget in a
 * host view, which places the card again on a resize, an animation change or a layout request. The
 * side sheet's view also reads drags on its card and calls startDragBack, updateDragBack and
 * endDragBack in that order; these move the controller that placement follows. The form sheet's
 * buildPage must run before buildTransitions, which uses the motion and scrim made there.
 */
#include "app/ui_toolkit/sheets/side_sheet.h"

#include "app/ui_toolkit/view.h"

#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/curves.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/velocity_tracker.h"
#include "app/ui_toolkit/dialogs/modal_focus.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/sheets/sheet_parts.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/theme_data.h"
#include "app/ui_toolkit/ui_localizations.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {

double sideSheetWidthFor(double viewWidth) {
  // A view 1200 wide gives 480, 800 gives 320 and is raised to 360, and 1600 gives 640 and is cut
  // to 560. An infinite or NaN width counts as 0 and so gives 360.
  return std::clamp(0.4 * (std::isfinite(viewWidth) ? viewWidth : 0.0), 360.0, 560.0);
}

QRectF sideSheetRect(QSizeF pageSize, double width, double progress) {
  const double w = std::min(width, pageSize.width());
  // Only x depends on progress, so the sheet slides without being resized. On a page 1000 wide
  // with a 400 wide sheet, progress 0 puts x at 1000, 0.25 at 900 and 1 at 600.
  return QRectF(pageSize.width() - w * progress, 0, w, pageSize.height());
}

QRectF formSheetRect(QSizeF viewSize, double keyboard, double contentHeight) {
  // A negative or non-finite keyboard height counts as no keyboard.
  const double k = std::isfinite(keyboard) ? std::max(keyboard, 0.0) : 0.0;
  // The maxima keep the room from going negative in a view smaller than its margins. A 1000 × 800
  // view with no keyboard leaves 920 × 720, and content 500 high then gives a 440 × 500 card at
  // (280, 150).
  const QRectF room(40, 40, std::max(viewSize.width() - 80, 0.0), std::max(viewSize.height() - 80 - k, 0.0));
  const double w = std::min(room.width(), 440.0);
  double h = std::min(room.height(), 720.0);
  // An infinite, NaN or negative content height means unknown and leaves the height at its cap.
  if (std::isfinite(contentHeight) && contentHeight >= 0) h = std::min(h, contentHeight);
  return QRectF(room.center().x() - w / 2, room.center().y() - h / 2, w, h);
}

namespace {

// The standard decelerate easing, cubic (0, 0, 0, 1).
const Curve& standardDecelerate() {
  static const Cubic curve(0.0, 0.0, 0.0, 1.0);
  return curve;
}

QColor pageColorOf(QWidget* context, const std::optional<QColor>& given) {
  // A given colour wins over the theme; white is the fallback when the context has no theme.
  if (given) return *given;
  const ThemePtr theme = Theme::peek(context);
  return theme ? colorOf(SurfaceLevel::page, *theme->colorScheme()).toQColor() : QColor(Qt::white);
}

// A page-filling widget with one sheet child; only the child takes presses
// (the rest reaches the barrier through the mask).
class SheetHostView : public QWidget {
 public:
  SheetHostView(QWidget* parent, QWidget* child, QColor color, SheetType type, CornerRadii radii)
      : QWidget(parent), color_(color), radii_(radii) {
    card_ = new QWidget(this);
    card_->setObjectName(type == SheetType::sideSheet ? QStringLiteral("sideSheet") : QStringLiteral("formSheet"));
    new SheetProvider(card_, std::make_shared<const SheetProviderData>(SheetProviderData{type, {}}));
    if (child) {
      child->setParent(card_);
      child_ = child;
    }
    // The card is a plain QWidget, so its painting and layout requests are handled here through
    // the filter. Subclasses that override eventFilter must pass events on to this one, or the
    // card loses its background.
    card_->installEventFilter(this);
  }
  QWidget* card() const { return card_; }
  QWidget* child() const { return child_; }
  // Places the card for the view's size and the sheet's progress.
  virtual void place() = 0;
  void placeCard(const QRectF& r) {
    // Position and size are each rounded to whole pixels, as widget geometry and masks are
    // integral.
    card_->setGeometry(QRect(static_cast<int>(std::lround(r.x())), static_cast<int>(std::lround(r.y())),
                             static_cast<int>(std::lround(r.width())), static_cast<int>(std::lround(r.height()))));
    if (child_) child_->setGeometry(card_->rect());
    // The card paints its outline anti-aliased; the child keeps off the
    // edge pixels.
    const ShapeMasks shape = roundedShapeMasks(card_->size(), radii_);
    card_->setMask(shape.outer);
    if (child_) child_->setMask(shape.inner);
    // The mask is in this view's coordinates while the shape is in the card's, hence the shift by
    // the card's position. It has to be set again on each move, or presses and painting would be
    // clipped to the old place.
    setMask(shape.outer.translated(card_->pos()));
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == card_ && event->type() == QEvent::Paint) {
      QPainter p(card_);
      p.setRenderHint(QPainter::Antialiasing);
      p.fillPath(roundedSuperellipsePath(QRectF(card_->rect()), radii_), color_);
    }
    // The content's height changed (a paged sheet moving to a new page).
    if (watched == card_ && event->type() == QEvent::LayoutRequest) place();
    // The event is left unconsumed, so the card still handles it and the child paints over the
    // fill.
    return false;
  }

 private:
  QColor color_;
  CornerRadii radii_;
  QWidget* card_;
  // Guarded because the content can be destroyed before this view; placing then skips it.
  QPointer<QWidget> child_;
};

}  // namespace

// ---- side sheet ----

class SideSheetView : public SheetHostView {
 public:
  SideSheetView(ModalSideSheetRoute* route, QWidget* parent, QWidget* child, QColor color)
      : SheetHostView(parent, child, color, SheetType::sideSheet, {}), route_(route) {
    setObjectName(QStringLiteral("sideSheetPage"));
    route->animation().addListener([this] { place(); }, this);
  }
  void place() override {
    if (!route_) return;
    const double v = route_->animation().value();
    // Dragged back, it follows the finger; on its own it decelerates.
    const double progress = route_->draggingBack() ? v : standardDecelerate().transform(v);
    // The width follows the whole view's, which the root navigator spans.
    const Navigator* nav = route_->navigator();
    // A nested navigator may be narrower than the window, so the root's width is used. Without a
    // navigator the view falls back to its own width.
    const Navigator* root = nav ? Navigator::rootOf(nav) : nullptr;
    const double width = sideSheetWidthFor(root ? root->width() : this->width());
    placeCard(sideSheetRect(QSizeF(size()), width, progress));
    // This is the card's full width at any progress, so the inset does not grow as the sheet
    // slides in.
    route_->clipRight_ = card()->width();
  }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }
  // A rightward drag on the sheet takes it back toward the edge.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == card() && route_) {
      switch (event->type()) {
        case QEvent::MouseButtonPress: {
          auto* e = static_cast<QMouseEvent*>(event);
          if (e->button() == Qt::LeftButton) {
            pressed_ = true;
            last_ = e->globalPosition();
            // Old samples are dropped so that the velocity at release comes from this drag alone.
            tracker_.reset();
            tracker_.addPosition(FrameScheduler::instance().clock().now(), last_);
          }
          break;
        }
        case QEvent::MouseMove: {
          if (!pressed_) break;
          auto* e = static_cast<QMouseEvent*>(event);
          const QPointF at = e->globalPosition();
          tracker_.addPosition(FrameScheduler::instance().clock().now(), at);
          if (!route_->draggingBack()) {
            // Until the drag starts, last_ stays at the press point, so the 8 pixels add up over
            // several moves. From a press at x 100, a move to 105 is ignored, and one to 110 with
            // 4 of vertical travel starts the drag. Leftward or mainly vertical movement does not
            // start it.
            if (at.x() - last_.x() < 8 || std::abs(at.y() - last_.y()) > std::abs(at.x() - last_.x())) break;
            route_->startDragBack();
          }
          // The first update carries the whole distance since the press, so the sheet catches up
          // with the pointer. If startDragBack declined, this call does nothing.
          route_->updateDragBack(at.x() - last_.x());
          last_ = at;
          return true;
        }
        case QEvent::MouseButtonRelease:
          pressed_ = false;
          if (route_->draggingBack()) {
            route_->endDragBack(tracker_.velocity().x());
            // The release is consumed only after a drag; a plain click goes on to the card.
            return true;
          }
          break;
        default:
          break;
      }
    }
    return SheetHostView::eventFilter(watched, event);
  }

 private:
  QPointer<ModalSideSheetRoute> route_;
  VelocityTracker tracker_;
  QPointF last_;
  bool pressed_ = false;
};

ModalSideSheetRoute::ModalSideSheetRoute(SheetBuilder builder, std::optional<QColor> background, QColor barrierColor,
                                         QString barrierLabel)
    : builder_(std::move(builder)), background_(background), barrierColor_(barrierColor),
      barrierLabel_(std::move(barrierLabel)), cover_(std::make_unique<SheetCoverLink>(*this)) {}

ModalSideSheetRoute::~ModalSideSheetRoute() = default;

// Null until buildPage has run, and again once the view is destroyed.
QWidget* ModalSideSheetRoute::sheet() const {
  auto* v = dynamic_cast<SideSheetView*>(view_.data());
  return v ? v->card() : nullptr;
}

void ModalSideSheetRoute::install() {
  Route::install();
  cover_->didChangePrevious(previous_);
}

void ModalSideSheetRoute::dispose() {
  cover_->uncover();
  Route::dispose();
}

QWidget* ModalSideSheetRoute::buildPage(QWidget* parent) {
  // The sheet's scope is named as a dialog.
  if (auto* scope = dynamic_cast<RouteScope*>(parent)) scope->setAccessibleName(UiLocalizations::of(parent).dialog());
  auto* view = new SideSheetView(this, parent, builder_ ? builder_() : nullptr, pageColorOf(parent, background_));
  view_ = view;
  new ModalFocus(view, this);
  return view;
}

void ModalSideSheetRoute::startDragBack() {
  // A sheet with another route above it can't be dragged. This is also the one place that sets
  // draggingBack_, so the update and end steps may use the controller without checking it again.
  if (!isCurrent() || !controller()) return;
  // A running open or close animation would otherwise keep overwriting the dragged value.
  controller()->stop();
  draggingBack_ = true;
}

void ModalSideSheetRoute::updateDragBack(double dx) {
  if (!draggingBack_) return;
  const QWidget* s = sheet();
  const double w = s && s->width() > 0 ? s->width() : 1.0;
  // Pixels become a share of the sheet's width: 48 to the right on a 480 wide sheet lowers the
  // value by 0.1. The width of 1 used when there is no sheet avoids a division by zero.
  controller()->setValue(std::clamp(controller()->value() - dx / w, 0.0, 1.0));
}

void ModalSideSheetRoute::endDragBack(double velocity) {
  if (!draggingBack_) return;
  draggingBack_ = false;
  const QWidget* s = sheet();
  const double w = s && s->width() > 0 ? s->width() : 1.0;
  // The velocity is turned into sheet widths, with the sign flipped so that negative means
  // closing.
  const double v = -velocity / w;
  // A fast fling decides by direction, a slow release by position. On a 480 wide sheet, 600
  // rightward gives -1.25 and pops wherever the sheet is; 240 gives -0.5, so it pops at value 0.4
  // and reopens at 0.6.
  if (v < -1.0 || (std::abs(v) <= 1.0 && controller()->value() < 0.5)) {
    if (navigator()) navigator()->pop();
  } else {
    controller()->forward();
  }
}

// ---- form sheet ----

namespace {

class FormSheetView : public SheetHostView {
 public:
  FormSheetView(FormSheetRoute* route, QWidget* parent, QWidget* child, QColor color)
      : SheetHostView(parent, child, color, SheetType::formSheet, AppRadius::all(34)), route_(route) {
    setObjectName(QStringLiteral("formSheetPage"));
    // The scope gets the address of the route's notifier, not a copy, so a handler set through it
    // is the one dismiss() reads.
    new SheetDismissScope(card(), std::make_shared<const SheetDismiss>(SheetDismiss{&route->dismissHandler()}));
    route->animation().addListener([this] { place(); }, this);
  }
  void place() override {
    if (!route_) return;
    // Infinity stands for an unknown height, which formSheetRect ignores in favour of its cap.
    double contentHeight = std::numeric_limits<double>::infinity();
    if (auto* view = dynamic_cast<View*>(child()))
      contentHeight = view->measure(BoxConstraints{440, 440, 0, BoxConstraints::kInfinity}).height();
    else if (QWidget* c = child())
      contentHeight = c->hasHeightForWidth() ? c->heightForWidth(440) : c->sizeHint().height();
    // Content with nothing to measure, such as a plain widget whose size hint is -1, gets the full
    // height instead of a collapsed card.
    if (contentHeight <= 0) contentHeight = std::numeric_limits<double>::infinity();
    // The alert transition around the page scales and fades it.
    placeCard(formSheetRect(QSizeF(size()), 0, contentHeight));
  }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }

 private:
  QPointer<FormSheetRoute> route_;
};

}  // namespace


FormSheetRoute::FormSheetRoute(SheetBuilder builder, std::optional<QColor> background, QColor barrierColor,
                               QString barrierLabel)
    : builder_(std::move(builder)), background_(background), barrierColor_(barrierColor),
      barrierLabel_(std::move(barrierLabel)),
      cover_(std::make_unique<SheetCoverLink>(*this)) {}

FormSheetRoute::~FormSheetRoute() = default;

QWidget* FormSheetRoute::card() const {
  auto* v = dynamic_cast<FormSheetView*>(view_.data());
  return v ? v->card() : nullptr;
}

void FormSheetRoute::dismiss() {
  // A set handler replaces the pop entirely, so it has to close the sheet itself if it wants that.
  if (const SheetDismissHandler h = dismissHandler_.value(); h && *h) {
    (*h)();
    return;
  }
  if (navigator() && isCurrent()) navigator()->maybePop();
}

void FormSheetRoute::install() {
  Route::install();
  // The scrim under the page takes the barrier's taps (to the dismissal).
  cover_->didChangePrevious(previous_);
}

void FormSheetRoute::dispose() {
  cover_->uncover();
  Route::dispose();
  // The motion goes last, because the scrim and the transition were both handed *motion_.
  motion_.reset();
}

QWidget* FormSheetRoute::buildPage(QWidget* parent) {
  // Made before the scrim, which needs it, and kept if the page is built again.
  if (!motion_) motion_ = std::make_unique<AlertMotion>(animation());
  // Under the page: a tap on it asks the route's own dismissal.
  QPointer<FormSheetRoute> self(this);
  scrim_ = new AlertScrim(parent, this, *motion_, barrierColor_, true, barrierLabel_, [self] {
    if (self) self->dismiss();
  });
  scrim_->setGeometry(parent->rect());
  scrim_->show();
  // Created after the scrim under the same parent, so it stacks above it; presses outside the card
  // pass through its mask to the scrim.
  auto* view = new FormSheetView(this, parent, builder_ ? builder_() : nullptr, pageColorOf(parent, background_));
  view_ = view;
  new ModalFocus(view, this);
  return view;
}

QWidget* FormSheetRoute::buildTransitions(QWidget* parent, QWidget* page) {
  // Relies on buildPage having set motion_, which is dereferenced here without a check.
  return new AlertTransition(parent, *motion_, page, scrim_);
}

}  // namespace quorvex::ui
