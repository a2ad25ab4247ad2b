/*
 * Opens a card's page either as a plain card page or by growing the card's own rectangle into it,
 * and runs the growth backwards on close. The card's open() wraps its builder in a route and
 * pushes it. The expanding route then measures the card, leaves a placeholder in its slot and
 * drives the controller with a spring. The view listens to that animation and asks the route
 * whether it is opening, dragged, flying back or closing, to choose the frame it paints from two
 * pictures. A drag writes its offset into the route, and a release that pops must store its
 * velocity first, because the fly-back starts from both.
 */
#include "app/ui_toolkit/expand/expanding_card.h"

#include "app/ui_toolkit/box_shadow.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/navigator/drag_back.h"
#include "app/ui_toolkit/navigator/hideable.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {

QString toString(ExpandTransition transition) {
  return transition == ExpandTransition::push ? QStringLiteral("ExpandTransition.push")
                                              : QStringLiteral("ExpandTransition.expand");
}

// ---- ExpandingCard ----

ExpandingCard::ExpandingCard(ClosedBuilder closedBuilder, OpenBuilder openBuilder, ExpandTransition transition,
                             RoundedSuperellipseBorder shape, QWidget* parent)
    : View(parent),
      closedBuilder_(std::move(closedBuilder)),
      openBuilder_(std::move(openBuilder)),
      transition_(transition),
      shape_(shape) {
  // The closed view gets a callback that opens this card. Without a builder a bare widget stands
  // in, so the holder has a child to wrap either way.
  closed_ = closedBuilder_ ? closedBuilder_([this] { open(); }) : new QWidget();
  holder_ = new Hideable(closed_, this);
  holder_->setObjectName(QStringLiteral("holder"));
}

QSizeF ExpandingCard::measure(const BoxConstraints& constraints) const { return measureWidget(holder_, constraints); }

void ExpandingCard::layoutChildren() { holder_->setGeometry(rect()); }

void ExpandingCard::open() {
  // Outside a navigator, or without an open builder, a tap does nothing.
  Navigator* nav = Navigator::maybeOf(this);
  if (!nav || !openBuilder_) return;
  // The close callback is handed to the builder before the page exists, so both share this cell,
  // which is filled once the builder returns. It empties itself when the page is destroyed, and a
  // late close then does nothing.
  auto page = std::make_shared<QPointer<QWidget>>();
  PageBuilder builder = [open = openBuilder_, page] {
    QWidget* w = open([page](const QVariant& value) {
      if (!*page) return;
      Route* route = Route::of(*page);
      // Closing pops only while this page is on top. A close called twice, or from under another
      // page, must not pop somebody else's route.
      if (route && route->isCurrent() && route->navigator()) route->navigator()->pop(value);
    });
    *page = w;
    return w;
  };
  Route* route = nullptr;
  // Copied before the builder is moved into the route, because the reopening callback below needs
  // one of its own.
  const PageBuilder reopen = builder;
  if (transition_ == ExpandTransition::push) route = new CardPageRoute(std::move(builder));
  else route = new ExpandRoute(this, std::move(builder));
  route_ = route;
  // The route can outlive the card, for example when the list rebuilds, so the listener checks a
  // weak pointer before it reports the result.
  QPointer<ExpandingCard> self(this);
  // Should the layout turn wide while it is open, the page opens again
  // beside the card (the card's page over the whole window would hide the
  // sidebar); its close still pops the route that shows it.
  moveWithOpenerWhenWide(route, this, [reopen](QWidget* opener) { pushPage(opener, reopen).ignoreFailure(); });
  route->addCompletionListener([self](const QVariant& result) {
    if (self && self->onClosed) self->onClosed(result);
  });
  // The result arrives through the completion listener; a route dropped
  // with its navigator is no failure worth logging.
  nav->push(route).ignoreFailure();
}

// ---- ExpandRoute ----

class ExpandRoute::Drag : public DragBack {
 public:
  explicit Drag(ExpandRoute& route) : DragBack(route), expand_(route) {}
  bool dragDismissesFreely() const override { return true; }

 protected:
  QPointF dragBackTargetOf(QPointF offset) const override {
    return expandDragTargetOf(offset, expand_.axis_, dragSize());
  }
  bool dragBackPops(QPointF offset, QPointF velocity) const override {
    return expandDragPops(offset, velocity, expand_.axis_);
  }
  // The frame eases into the first movement rather than jumping to the finger.
  SpringDescription dragBackFollowSpring(bool first) const override {
    return first ? SpringDescription::withDurationAndBounce(std::chrono::milliseconds(200))
                 : DragBack::dragBackFollowSpring(false);
  }
  void didFollowDragBack(QPointF position) override {
    expand_.dragOffset_ = position;
    expand_.updateBarItems();
    if (expand_.view_) expand_.view_->update();
  }
  // The velocity is stored before the pop because didPop runs flyBack, which reads it. The pop
  // comes before done() so that didPop still sees the drag in progress and picks the fly-back over
  // the ordinary close. A drag that does not pop springs its offset back to zero and calls done()
  // on arrival.
  void settleDragBack(bool pops, QPointF velocity, std::function<void()> done) override {
    if (pops) {
      expand_.releaseVelocity_ = velocity;
      if (expand_.isCurrent() && expand_.navigator()) expand_.navigator()->pop();
      done();
      return;
    }
    if (!follower()) {
      done();
      return;
    }
    follower()->moveTo(QPointF(), expandReturnSpring(), std::nullopt, false, std::move(done));
  }

 private:
  ExpandRoute& expand_;
};

ExpandRoute::ExpandRoute(ExpandingCard* card, PageBuilder builder)
    : PageRoute(std::move(builder), {true, false, true}),
      card_(card),
      holder_(card ? card->holder() : nullptr),
      borderRadius_(card ? card->shape().radii.topLeft : 0.0),
      drag_(std::make_unique<Drag>(*this)) {
  // Axis, start and offset are reset together at each drag, since the frame, the bar items and the
  // fly-back are all worked out from them.
  drag_->onStarted = [this] {
    axis_ = detector_ ? detector_->recognizer().axis() : DragLock::none;
    if (axis_ == DragLock::none) axis_ = DragLock::vertical;  // started without the recognizer
    dragStart_ = drag_->dragStart();
    dragOffset_ = {};
    // Out of the completed state, so the transition draws the dragged frame.
    if (const auto& c = controller()) c->setValue(0.999999);
    if (view_) view_->refreshPicture();
    updateBarItems();
  };
  // A route still on top was not popped, so it returns to 1.0 and the live page comes back. After
  // a pop the closing run drives the value, and setting it here would overwrite that.
  drag_->onEnded = [this] {
    if (isCurrent()) {
      dragOffset_ = {};
      if (const auto& c = controller()) c->setValue(1.0);
    }
    updateBarItems();
    if (view_) view_->update();
  };
}

ExpandRoute::~ExpandRoute() {
  if (!disposed()) dispose();
}

DragBack* ExpandRoute::dragBack() { return drag_.get(); }

// Both durations are the settling times of the springs that didPush and didPop start, so a change
// to a spring carries over to them.
Duration ExpandRoute::transitionDuration() const { return settlingTimeOf(expandOpenSpring(), expandOpenSpeed()); }
Duration ExpandRoute::reverseTransitionDuration() const { return settlingTimeOf(expandCloseSpring(), 0.0); }

// False as soon as flyBack has set the dismissal, even if the drag still counts as running; from
// then on the frame belongs to the fly-back.
bool ExpandRoute::following() const { return drag_ && drag_->dragging() && !dismissal_; }

double ExpandRoute::dragProgress() const {
  return expandDragProgress(dragOffset_, axis_, view_ ? QSizeF(view_->size()) : QSizeF());
}

std::optional<double> ExpandRoute::barItemsUncovering() const {
  if (!following()) return std::nullopt;
  return expandBarItemsUncovering(dragProgress());
}

// At rest the base class decides. Under a drag the items track the finger, and during a fly-back
// the third flag is forced off.
BarItems ExpandRoute::computeBarItems() const {
  const BarItems card = PageRoute::computeBarItems();
  const auto& c = controller();
  if (!c || c->isCompleted()) return card;
  if (following()) return {true, true, true, expandBarItemsTracking(dragProgress())};
  return {true, true, card.shown && !dismissal_, std::nullopt};
}

// The stored rectangle is the card at rest. If its page recedes, the current amount is applied at
// each call, so the frame starts and ends where the card really appears.
std::optional<QRectF> ExpandRoute::closedRectIn(QSizeF size) const {
  if (!closedRect_) return std::nullopt;
  if (!sourceRecedes_ || !source_) return closedRect_;
  return recededRect(*closedRect_, size, source_->secondaryAnimation().value());
}

void ExpandRoute::measureNow() {
  Navigator* nav = navigator();
  // mapTo needs the navigator to be an ancestor of the holder. When any check fails, the last
  // measurement stays in force.
  if (!nav || !holder_ || !card_ || !nav->isAncestorOf(holder_) || !holder_->isVisibleTo(nav)) return;
  QRectF rect(QPointF(holder_->mapTo(nav, QPoint(0, 0))), QSizeF(holder_->size()));
  // The card may be measured while its page is receded. Undoing that here keeps closedRect_ at
  // rest, otherwise closedRectIn would apply the recession twice.
  if (sourceRecedes_ && source_)
    rect = unrecededRect(rect, QSizeF(nav->size()), source_->secondaryAnimation().value());
  // The picture is taken while the card is still in its place.
  if (!holder_->placeholderSize() && card_->closedView()) closedPicture_ = card_->closedView()->grab();
  closedRect_ = rect;
  measuredWidth_ = rect.width();
  // Set after the picture is taken: an existing placeholder is how a repeated measurement knows
  // that the card has left its slot and keeps the first picture.
  holder_->setPlaceholderSize(rect.size());
  closedInRoute_ = true;
  if (view_) view_->update();
}

void ExpandRoute::measure(bool delayed) {
  if (!delayed) {
    measureNow();
    return;
  }
  QPointer<ExpandRoute> self(this);
  // The route may be gone or fully closed by the next frame. Measuring then would put a
  // placeholder back after returnClosedChild had removed it.
  FrameScheduler::instance().addPostFrameCallback(
      [self](Duration) {
        if (self && !self->animation().isDismissed()) self->measureNow();
      },
      this);
}

// Undoes measureNow and the hiding done on completion, then has the card's page retake its
// snapshot, since the card is back in its slot.
void ExpandRoute::returnClosedChild() {
  if (!holder_) return;
  holder_->setPlaceholderSize(std::nullopt);
  holder_->setShown(true);
  closedInRoute_ = false;
  if (PageRoute* src = PageRoute::cardRouteOf(source_)) src->retakeSnapshot();
}

void ExpandRoute::didPush() {
  // The source route and whether it recedes must be known before measure(), which uses both to
  // bring the rectangle back to rest.
  source_ = holder_ ? Route::of(holder_) : nullptr;
  PageRoute* src = PageRoute::cardRouteOf(source_);
  sourceRecedes_ = src && src->canTransitionTo(this);
  measure(false);
  statusListener_ = animation().addStatusListener(
      [this](AnimationStatus s) {
        if (s == AnimationStatus::dismissed) returnClosedChild();
        // Reached when the card could not be measured: with no placeholder in its slot, the holder
        // is hidden instead until the route is dismissed.
        if (s == AnimationStatus::completed && !closedInRoute_ && holder_) holder_->setShown(false);
      },
      this);
  PageRoute::didPush();
  // The starting speed shrinks with the distance left: from 0 the spring gets the full open speed,
  // from 0.5 half of it.
  if (const auto& c = controller()) {
    Tolerance tol{0.001, 0.001, 0.01};
    auto spring = std::make_shared<SpringSimulation>(expandOpenSpring(), c->value(), 1.0,
                                                     (1.0 - c->value()) * expandOpenSpeed(), tol, true);
    c->animateWith(std::make_shared<ArrivingSimulation>(spring, 1.0));
  }
}

bool ExpandRoute::didPop(const QVariant& result) {
  // Read first, because it decides between the two closing runs below, and the pop itself may
  // change it.
  const bool dragging = drag_ && drag_->dragging();
  measure(true);
  // A refused pop starts no animation.
  if (!PageRoute::didPop(result)) return false;
  const auto& c = controller();
  if (!c || c->isDismissed()) return true;
  if (dragging) {
    flyBack();
  } else {
    Tolerance tol{0.001, 0.001, 0.01};
    auto spring = std::make_shared<SpringSimulation>(expandCloseSpring(), c->value(), 0.0, 0.0, tol, true);
    c->animateBackWith(std::make_shared<ArrivingSimulation>(spring, 0.0));
  }
  return true;
}

// Hands the dragged page over to DragDismiss without a jump: it starts from the scale and centre
// the finger left and carries on with their velocities.
void ExpandRoute::flyBack() {
  const auto& c = controller();
  if (!c) return;
  const QSizeF size = view_ ? QSizeF(view_->size()) : QSizeF(navigator() ? navigator()->size() : QSize());
  const bool rtl = view_ && view_->layoutDirection() == Qt::RightToLeft;
  const DraggedTransform now = expandDraggedTransform(dragOffset_, dragStart_, axis_, size, rtl);
  const double extent = expandExtentAlong(size, axis_);
  const QPointF v = releaseVelocity_;
  // The drag's scale falls by 0.4 over 60 % of the extent. With an extent of 1000 and a release at
  // 1500 along the axis, that is 1500 × -0.4 / 600 = -1.0 per second.
  const double scaleVelocity = extent > 0 ? alongAxis(v, axis_) * -0.4 / (0.6 * extent) : 0.0;
  // Drag values are logical, with +x toward the end edge, while the centre is in widget
  // coordinates, so x flips in a right-to-left layout.
  const QPointF mirrored(rtl ? -v.x() : v.x(), v.y());
  const QPointF centre(size.width() / 2, size.height() / 2);
  // The page shrinks toward the point where the drag began, so its centre moves even under a still
  // finger. With that point 100 right of the centre and a scale velocity of -1, the centre gains
  // 100 per second to the right.
  const QPointF centreVelocity = mirrored - (dragStart_ - centre) * scaleVelocity;
  Tolerance tol{0.001, 0.001, 0.001};
  auto progress = std::make_shared<SpringSimulation>(expandMorphSpring(), c->value(), 0.0, 0.0, tol, true);
  QPointer<ExpandRoute> self(this);
  // Looks up the card at each call, so the measurement that didPop delays by a frame still
  // redirects the flight. A card 200 wide on a page 400 wide gives scale 0.5; without a measured
  // card the target is the whole page at scale 1.
  auto target = [self, size](double t) {
    QRectF card(QPointF(0, 0), size);
    if (self && self->closedRect_) {
      card = *self->closedRect_;
      if (self->sourceRecedes_) card = recededRect(card, size, t);
    }
    const double scale = size.width() > 0 ? card.width() / size.width() : 1.0;
    return DragDismiss::Target{scale, card.center()};
  };
  // Set before the run starts, because the view's status listener and frame() check dismissal().
  // The controller and the view share this one object: the first advances it, the second reads its
  // scale and centre.
  dismissal_ = std::make_shared<DragDismiss>(progress, target, now.scale, scaleVelocity, now.centre, centreVelocity);
  c->animateBackWith(dismissal_);
}

void ExpandRoute::dispose() {
  // A route disposed before its animation was dismissed still has to give the card back. This
  // waits for the end of the frame and holds the holder weakly, as either may be gone by then.
  if (holder_ && (holder_->placeholderSize() || !holder_->shown())) {
    QPointer<Hideable> holder = holder_;
    FrameScheduler::instance().addPostFrameCallback([holder](Duration) {
      if (!holder) return;
      holder->setPlaceholderSize(std::nullopt);
      holder->setShown(true);
    });
  }
  if (statusListener_) animation().removeStatusListener(statusListener_);
  statusListener_ = 0;
  PageRoute::dispose();
}

QWidget* ExpandRoute::buildTransitions(QWidget* parent, QWidget* page) {
  view_ = new ExpandTransitionView(this, page, parent);
  view_->setObjectName(QStringLiteral("expandTransition"));
  detector_ = new DragBackDetector(view_, *this, *drag_);
  if (auto* r = dynamic_cast<DismissGestureRecognizer*>(&detector_->recognizer())) r->slop = kExpandDragSlop;
  return view_;
}

// ---- ExpandTransitionView ----

ExpandTransitionView::ExpandTransitionView(ExpandRoute* route, QWidget* page, QWidget* parent)
    : QWidget(parent), route_(route), page_(page) {
  if (page_) page_->setParent(this);
  if (const ThemePtr theme = Theme::peek(parent)) light_ = !theme->colorScheme()->isDark();
  rightToLeft_ = parent && parent->layoutDirection() == Qt::RightToLeft;
  if (route_) {
    route_->animation().addListener([this] { changed(); }, this);
    route_->animation().addStatusListener(
        [this](AnimationStatus s) {
          // The cut is taken once, at the value where the run turned back, and kept for the whole
          // reverse run. Any other status drops it, so a later close cannot start from an old
          // frame.
          if (s == AnimationStatus::reverse && route_) {
            cut_ = expandCutOf(ends(), route_->animation().value(), !size().isEmpty(), route_->dismissal());
          } else if (s != AnimationStatus::reverse) {
            cut_.reset();
          }
          changed();
        },
        this);
  }
  changed();
}

ExpandEnds ExpandTransitionView::ends() const {
  const QSizeF size(this->size());
  if (!route_) return expandEndsOf(std::nullopt, size, 0, 0);
  const auto measured = route_->closedRect();
  return expandEndsOf(route_->closedRectIn(size), size, route_->borderRadius(), measured ? measured->width() : 0.0);
}

// The order of the checks matters: a fly-back also has reverse status, so the dismissal is tested
// before the plain closing frame. An empty result means the live page is showing.
std::optional<ZoomFrame> ExpandTransitionView::frame() const {
  if (!route_) return std::nullopt;
  auto& a = route_->animation();
  if (a.isCompleted()) return std::nullopt;
  const double t = a.value();
  const QSizeF size(this->size());
  if (const DragDismiss* d = route_->dismissal()) return dismissFrameAt(ends(), size, t, d->scale(), d->centre());
  if (route_->following()) {
    const DraggedTransform dt =
        expandDraggedTransform(route_->dragOffset(), route_->dragStart(), route_->dragAxis(), size, rightToLeft_);
    return draggedFrameOf(size, dt.scale, dt.centre);
  }
  if (a.status() == AnimationStatus::reverse) return reversedFrameAt(ends(), t, cut_);
  return openingFrameAt(ends(), t);
}

double ExpandTransitionView::pageOpacity() const {
  if (!route_) return 1.0;
  return expandPageOpacity(route_->animation().value(), route_->animation().isCompleted());
}

double ExpandTransitionView::cardOpacity() const {
  if (!route_) return 0.0;
  return expandCardOpacity(route_->animation().value(), route_->animation().isCompleted());
}

void ExpandTransitionView::refreshPicture() {
  if (!page_ || page_->size().isEmpty()) return;
  pagePicture_ = page_->grab();
}

void ExpandTransitionView::changed() {
  const bool atRest = !frame();
  if (page_) {
    // A picture is taken only when none fits the page. Sizes are compared in logical pixels, so an
    // 800 × 600 grab at pixel ratio 2 matches a 400 × 300 page.
    if (!atRest && (pagePicture_.isNull() || pagePicture_.deviceIndependentSize().toSize() != page_->size()))
      refreshPicture();
    // The live page shows only at rest; moving, its picture stands in.
    page_->setVisible(atRest);
  }
  // Dropped at rest so that the next transition grabs the page as it looks by then.
  if (atRest) pagePicture_ = QPixmap();
  update();
}

void ExpandTransitionView::resizeEvent(QResizeEvent*) {
  if (page_) page_->setGeometry(rect());
}

namespace {

QPainterPath frameOutline(const ZoomFrame& f, const QRectF& r) {
  if (f.radius <= 0) {
    QPainterPath p;
    p.addRect(r);
    return p;
  }
  return roundedSuperellipsePath(r, AppRadius::all(f.radius));
}

// A wide soft shadow loses nothing when blurred at a quarter of the
// resolution and drawn scaled up, and costs a sixteenth.
void paintExpandShadow(QPainter& p, const QPainterPath& shape, double sigma, double alpha) {
  // At a sigma of 8 the image is drawn at a quarter size with a sigma of 2; below 4 the blur is
  // too tight to shrink.
  const double k = sigma >= 4.0 ? 0.25 : 1.0;
  const double reach = 3 * std::max(0.0, sigma);
  const QRectF area = shape.boundingRect().adjusted(-reach, -reach, reach, reach);
  const QSize pixels(static_cast<int>(std::ceil(area.width() * k)), static_cast<int>(std::ceil(area.height() * k)));
  // Beyond 4096 pixels a side the shadow is left out rather than allocating so large an image.
  if (pixels.isEmpty() || pixels.width() > 4096 || pixels.height() > 4096) return;
  QImage small(pixels, QImage::Format_ARGB32_Premultiplied);
  small.fill(Qt::transparent);
  {
    QPainter sp(&small);
    BoxShadow shadow;
    shadow.color = Color{static_cast<float>(alpha), 0, 0, 0};
    const double s = sigma * k;
    // Solves sigma = 0.57735 × radius + 0.5 for the radius: a sigma of 2 gives about 2.6. At 0.5
    // or less the radius is 0, as it would otherwise turn negative.
    shadow.blurRadius = s > 0.5 ? (s - 0.5) / 0.57735 : 0.0;
    paintBlurredShape(sp, QTransform::fromScale(k, k).translate(-area.left(), -area.top()).map(shape), shadow);
  }
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(area, small);
  p.restore();
}

}  // namespace

void ExpandTransitionView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const ColorSchemePtr scheme = Theme::peek(this)->colorScheme();
  const std::optional<ZoomFrame> f = frame();
  if (!f || !route_) {
    p.fillRect(rect(), scheme->surface.toQColor());
    return;
  }
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const double progress = route_->animation().value();
  if (light_ && progress > 0) {
    const QRectF r = f->rect;
    const QRectF moved = r.translated(0, f->shadowOffset);
    const double b = 3 * std::max(0.0, f->blur);
    QPainterPath clip;
    // With the odd-even rule the frame's outline cuts a hole in the larger rectangle, so the
    // shadow is painted only around the frame. Its fill is translucent early on and would let the
    // shadow show through.
    clip.setFillRule(Qt::OddEvenFill);
    clip.addRect(moved.adjusted(-b, -b, b, b));
    clip.addPath(frameOutline(*f, r));
    p.save();
    p.setClipPath(clip);
    paintExpandShadow(p, frameOutline(*f, moved), f->blur, std::clamp(progress * 0.4, 0.0, 1.0));
    p.restore();
  }
  QColor color = colorOf(SurfaceLevel::page, *scheme).toQColor();
  QColor fill = color;
  fill.setAlphaF(static_cast<float>(color.alphaF() * std::clamp(progress, 0.0, 1.0)));
  p.save();
  p.setClipPath(frameOutline(*f, f->rect));
  p.fillRect(f->rect, fill);
  const auto measured = route_->closedRect();
  const auto drawCard = [&] {
    const double o = cardOpacity();
    const QPixmap& pic = route_->closedPicture();
    if (o <= 0 || pic.isNull() || !measured || !(measured->width() > 0)) return;
    p.save();
    p.setOpacity(o);
    p.translate(f->rect.topLeft());
    // The picture was taken at the card's resting width, so that width sets the scale: a frame 300
    // wide over a card 200 wide draws it at 1.5. Height plays no part; the clip trims what sticks
    // out.
    const double k = f->rect.width() / measured->width();
    p.scale(k, k);
    p.drawPixmap(QPointF(0, 0), pic);
    p.restore();
  };
  const auto drawPage = [&] {
    const double o = pageOpacity();
    if (o <= 0 || width() <= 0) return;
    p.save();
    p.setOpacity(o);
    // The backing fades together with the page's picture, so transparent parts of the page still
    // cover the card beneath.
    p.fillRect(f->rect, color);
    p.translate(f->rect.topLeft());
    const double k = f->rect.width() / width();
    p.scale(k, k);
    if (!pagePicture_.isNull()) p.drawPixmap(QPointF(0, 0), pagePicture_);
    p.restore();
  };
  // The side being faded in is drawn last: the card on top while closing, the page otherwise.
  if (route_->animation().status() == AnimationStatus::reverse) {
    drawPage();
    drawCard();
  } else {
    drawCard();
    drawPage();
  }
  p.restore();
}

}  // namespace quorvex::ui
