#include "app/ui_toolkit/popups/popup_route.h"

#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/elastic_press.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/popups/edit_menu.h"
#include "app/ui_toolkit/popups/popup_menu.h"
#include "app/ui_toolkit/popups/popup_morph.h"
#include "app/ui_toolkit/glass/liquid_glass_style.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/view.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {
namespace {

constexpr char kRouteProperty[] = "quorvex.popupRoute";

bool isPointerStart(QEvent::Type t) {
  switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
    case QEvent::Wheel:
    case QEvent::NativeGesture: return true;
    default: return false;
  }
}

// The overlay over the host. Modal: it takes every press outside the
// content and a tap there dismisses; non-modal: its mask is the content, so
// presses outside go to what lies below.
class PopupOverlay : public QWidget {
 public:
  PopupOverlay(QWidget* host, bool modal, std::function<void()> dismiss)
      : QWidget(host), modal_(modal), dismiss_(std::move(dismiss)) {
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
  }
  void setContentRect(const QRect& r) {
    if (!modal_) setMask(QRegion(r));
  }
  // Painted under the content (its shadows reach beyond it).
  std::function<void(QPainter&)> underlay;

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    pressed_ = true;
    e->accept();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    e->accept();
    if (!pressed_) return;
    pressed_ = false;
    if (dismiss_) dismiss_();
  }
  void wheelEvent(QWheelEvent* e) override { e->accept(); }
  void paintEvent(QPaintEvent*) override {
    if (!underlay) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    underlay(p);
  }

 private:
  bool modal_;
  bool pressed_ = false;
  std::function<void()> dismiss_;
};

QRect outward(const QRectF& r) { return r.toAlignedRect(); }

}  // namespace

// ---- routes ----

PopupRoute::PopupRoute(Duration open, Duration close) : open_(open), close_(close) {}

PopupRoute::~PopupRoute() {
  if (qApp) qApp->removeEventFilter(this);
  delete window_.data();
}

bool PopupRoute::isCurrent() const { return active_ && navigator_ && navigator_->current() == this; }

PopupRoute* PopupRoute::of(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* r = dynamic_cast<PopupRoute*>(w->property(kRouteProperty).value<QObject*>())) return r;
  }
  return nullptr;
}

Duration PopupRoute::reverseDurationAt(double) const { return close_; }

void PopupRoute::beginTransition(QWidget*) {
  auto* fade = new QGraphicsOpacityEffect(content_);
  fade->setOpacity(0.0);
  content_->setGraphicsEffect(fade);
}

CurvePtr PopupRoute::openCurve() const { return Curves::fastOutSlowIn(); }

CurvePtr AnchoredPopupRoute::openCurve() const { return Curves::linear(); }

void PopupRoute::transitionTick() {
  if (content_)
    if (auto* fade = dynamic_cast<QGraphicsOpacityEffect*>(content_->graphicsEffect()))
      fade->setOpacity(std::clamp(transition_->value(), 0.0, 1.0));
}

void PopupRoute::runPicked(std::function<void()> action) {
  if (action) action();
}

void PopupRoute::install(PopupNavigator* navigator) {
  navigator_ = navigator;
  active_ = true;
  QWidget* host = navigator->host();
  opener_ = QApplication::focusWidget();
  QPointer<PopupRoute> self(this);
  auto* overlay = new PopupOverlay(host, modal(), [self] {
    if (self && self->isCurrent()) self->navigator_->pop();
  });
  overlay->setProperty(kRouteProperty, QVariant::fromValue(static_cast<QObject*>(this)));
  overlay->setAccessibleName(QString());
  window_ = overlay;
  // The popup keeps the look of the place it came from.
  Theme::wrap(origin_ ? origin_.data() : host, overlay);
  overlay->setGeometry(host->rect());
  content_ = buildContent(overlay);
  if (content_) {
    content_->setParent(overlay);
    // A content that asks for a new size posts its request to the overlay.
    overlay->installEventFilter(this);
  }
  relayout();
  host->installEventFilter(this);
  transition_ = std::make_unique<AnimationController>(this, AnimationController::Options{.duration = open_});
  if (content_) beginTransition(overlay);
  transition_->addListener([this] { transitionTick(); }, this);
  overlay->show();
  overlay->raise();
  if (content_) content_->show();
  transition_->animateTo(1.0, motionDuration(host, open_), openCurve());
  qApp->installEventFilter(this);
}

void PopupRoute::relayout() {
  relayoutPending_ = false;
  if (!window_ || !active_ || !content_ || !navigator_) return;
  const QSizeF overall = QSizeF(window_->size());
  const QRect r = outward(placeContent(overall, content_));
  if (content_->geometry() != r) content_->setGeometry(r);
  // A holder between the overlay and the content (a menu's elastic press)
  // covers the overlay but shows and takes presses only around the content.
  if (QWidget* holder = content_->parentWidget(); holder && holder != window_) {
    if (holder->geometry() != window_->rect()) holder->setGeometry(window_->rect());
    constexpr int kStretchRoom = 24;
    holder->setMask(QRegion(r.adjusted(-kStretchRoom, -kStretchRoom, kStretchRoom, kStretchRoom)));
  }
  static_cast<PopupOverlay*>(window_.data())->setContentRect(r);
}

void PopupRoute::finish() {
  if (!active_) return;
  active_ = false;
  qApp->removeEventFilter(this);
  if (navigator_ && navigator_->host()) navigator_->host()->removeEventFilter(this);
  // What lies below takes presses again at once.
  if (window_) window_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The keys go back to what had them when the popup opened, unless the
  // user has put them somewhere else meanwhile.
  QWidget* focus = QApplication::focusWidget();
  if ((!focus || (window_ && window_->isAncestorOf(focus))) && opener_ && opener_->isVisible() &&
      opener_->isEnabled())
    opener_->setFocus(Qt::PopupFocusReason);
  if (auto done = std::move(onComplete_)) done();
  const Duration d = navigator_ ? motionDuration(navigator_->host(), close_) : Duration{0};
  if (!transition_ || d <= Duration{0}) {
    deleteLater();
    return;
  }
  transition_->addStatusListener([this](AnimationStatus s) {
    if (s == AnimationStatus::dismissed) deleteLater();
  }, this);
  // Every close takes the same time however far the opening had come.
  transition_->setReverseDuration(reverseDurationAt(transition_->value()));
  transition_->reverse();
}

void PopupRoute::detach() {
  if (qApp) qApp->removeEventFilter(this);
  if (navigator_ && navigator_->host()) navigator_->host()->removeEventFilter(this);
  active_ = false;
  navigator_ = nullptr;
  onComplete_ = nullptr;
}

bool PopupRoute::eventFilter(QObject* watched, QEvent* event) {
  if (!active_ || !window_ || !navigator_) return false;
  if (watched == navigator_->host() && event->type() == QEvent::Resize) {
    window_->setGeometry(navigator_->host()->rect());
    // The anchor is read again once the frame has laid the host out.
    if (!relayoutPending_) {
      relayoutPending_ = true;
      FrameScheduler::instance().addPostFrameCallback([this](Duration) { relayout(); }, this);
    }
    return false;
  }
  if (watched == window_ && event->type() == QEvent::LayoutRequest) {
    relayout();
    return false;
  }
  // Escape closes the popup on top first, wherever the keys are in its
  // window: the page below must not take it and leave the popup standing.
  // Inside the popup the content answers it itself (a menu folds a level).
  if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) && watched->isWidgetType() &&
      isCurrent()) {
    auto* k = static_cast<QKeyEvent*>(event);
    auto* w = static_cast<QWidget*>(watched);
    if (k->key() == Qt::Key_Escape && k->modifiers() == Qt::NoModifier && w->window() == navigator_->host()->window() &&
        !window_->isAncestorOf(w) && w != window_) {
      event->accept();
      if (event->type() == QEvent::KeyPress) navigator_->pop();
      return true;
    }
  }
  if (!isPointerStart(event->type()) || !watched->isWidgetType()) return false;
  auto* w = static_cast<QWidget*>(watched);
  if (w == window_ || window_->isAncestorOf(w)) return false;
  // A press in a popup above this one belongs to that one.
  if (PopupRoute* other = PopupRoute::of(w); other && other != this) return false;
  if (!isCurrent() || modal()) return false;
  navigator_->pop();
  return false;
}

PopupNavigator* PopupNavigator::of(QWidget* context) {
  QWidget* top = context ? context->window() : nullptr;
  if (!top) return nullptr;
  for (QObject* child : top->children()) {
    if (auto* n = dynamic_cast<PopupNavigator*>(child)) return n;
  }
  return new PopupNavigator(top);
}

PopupNavigator::PopupNavigator(QWidget* host) : QObject(host), host_(host) {}

PopupNavigator::~PopupNavigator() {
  // Routes go with the navigator; none may look at it on their way out.
  for (QObject* child : children()) {
    if (auto* r = dynamic_cast<PopupRoute*>(child)) r->detach();
  }
}

void PopupNavigator::push(PopupRoute* route, std::function<void()> onComplete) {
  route->setParent(this);
  route->onComplete_ = std::move(onComplete);
  routes_.push_back(route);
  route->install(this);
}

PopupRoute* PopupNavigator::current() const {
  for (auto it = routes_.rbegin(); it != routes_.rend(); ++it) {
    if (*it && (*it)->isActive()) return *it;
  }
  return nullptr;
}

bool PopupNavigator::pop() {
  PopupRoute* top = current();
  if (!top) return false;
  take(top);
  return true;
}

void PopupNavigator::remove(PopupRoute* route) {
  if (route && route->isActive()) take(route);
}

void PopupNavigator::take(PopupRoute* route) {
  routes_.erase(std::remove_if(routes_.begin(), routes_.end(),
                               [route](const QPointer<PopupRoute>& r) { return !r || r == route; }),
                routes_.end());
  route->finish();
}

// ---- anchored popup ----

AnchoredPopupRoute::AnchoredPopupRoute(std::function<std::optional<QRectF>()> anchor, QString barrierLabel,
                                       std::function<QWidget*(QWidget*)> builder, PopupPlacement placement,
                                       AnchoredPopupOptions options)
    : PopupRoute(kPopupOpenDuration, popupCloseDuration(options.sourceImage)),
      anchor_(std::move(anchor)),
      barrierLabel_(std::move(barrierLabel)),
      builder_(std::move(builder)),
      placement_(placement),
      options_(options) {}

AnchoredPopupRoute::~AnchoredPopupRoute() {
  // The content and the morph outlive this part of the route.
  if (auto* menu = dynamic_cast<PopupMenu*>(content())) menu->bindRoute(nullptr);
  if (PopupMorph* m = morph()) m->setTopCard(nullptr);
}

QWidget* AnchoredPopupRoute::buildContent(QWidget* overlay) {
  if (options_.elevated) new ElevatedSurfaceTheme(overlay);
  overlay->setAccessibleName(barrierLabel_);
  if (options_.sourceImage && !options_.image) options_.image = std::make_shared<ValueNotifier<QImage>>();
  if (!options_.sourceImage) options_.image = nullptr;
  QWidget* content = builder_ ? builder_(overlay) : nullptr;
  if (auto* menu = dynamic_cast<PopupMenu*>(content)) menu->bindRoute(this);
  return content;
}

namespace {

// The elastic press around a menu: as large as the overlay, so the menu
// stays where the route places it, stretching about the menu's own box.
class MenuElasticPress : public ElasticPress {
 public:
  explicit MenuElasticPress(QWidget* overlay) : ElasticPress(nullptr, overlay) {
    setObjectName(QStringLiteral("menuElasticPress"));
  }

 protected:
  // The menu stays where the route placed it; only the transform follows.
  void layoutChildren() override { applyLayer(); }
};

}  // namespace

void AnchoredPopupRoute::beginTransition(QWidget* overlay) {
  QWidget* ctx = content();
  if (auto* menu = dynamic_cast<PopupMenu*>(ctx)) {
    auto* press = new MenuElasticPress(overlay);
    press->setGeometry(overlay->rect());
    press->setReach(ElasticPress::kDefaultReach);
    QPointer<PopupMenu> m(menu);
    press->setBoundsOf([m](const QWidget*) { return m ? QRectF(m->geometry()) : QRectF(); });
    const QRect placed = menu->geometry();
    press->setChild(menu);
    menu->setGeometry(placed);
    menu->setElasticPress(press);
    // The platter carries the menu while it morphs: no press until then.
    QPointer<MenuElasticPress> p(press);
    // The notifier keeps this listener: holding the notifier from it would
    // keep both alive for ever.
    const auto follow = [p, platter = platter_.get()] {
      if (p) p->setPressEnabled(!platter->value());
    };
    follow();
    platter_->addListener(follow, press);
    press->show();
    relayout();
  }
  const ColorScheme& s = *Theme::peek(overlay)->colorScheme();
  PopupMorphLook look;
  look.surfaceColor = colorOf(s.isDark() ? SurfaceLevel::block : SurfaceLevel::card, s);
  look.sourceColor = options_.sourceColor;
  look.shadows = menuShadows(s);
  look.glass = LiquidGlassScope::of(overlay);
  look.dark = s.isDark();
  look.coarse = look.glass && LiquidGlassScope::qualityOf(overlay) == LiquidGlassQuality::standard;
  auto* morph = new PopupMorph(overlay, ctx, transition(), platter_, options_.image, options_.bareSource, look);
  QPointer<AnchoredPopupRoute> self(this);
  morph->setTopCard([self]() -> std::optional<QRectF> {
    return self && self->topCard_ ? self->topCard_() : std::nullopt;
  });
  morph->setAnchor(lastAnchor_);
  morph_ = morph;
  // A modal menu takes the keyboard (its rows activate from it); a
  // non-modal one leaves the focus where it is, also on a click.
  if (options_.modal && dynamic_cast<PopupMenu*>(ctx)) {
    ctx->setFocusPolicy(Qt::TabFocus);
    ctx->setFocus(Qt::PopupFocusReason);
  }
  transition()->addStatusListener([this](AnimationStatus) { updatePlatter(); }, this);
  if (auto* menu = dynamic_cast<PopupMenu*>(ctx)) {
    QPointer<PopupMenu> m(menu);
    static_cast<PopupOverlay*>(overlay)->underlay = [m](QPainter& p) {
      if (m) m->paintShadows(p);
    };
    transition()->addListener([m] { if (m) m->transitionChanged(); }, this);
    transition()->addStatusListener([m](AnimationStatus) { if (m) m->transitionChanged(); }, this);
  }
}

void AnchoredPopupRoute::transitionTick() { updatePlatter(); }

PopupMorph* AnchoredPopupRoute::morph() const { return static_cast<PopupMorph*>(morph_.data()); }

void AnchoredPopupRoute::notifyUnfolded() {
  if (unfolded_) return;
  unfolded_ = true;
  updatePlatter();
}

void AnchoredPopupRoute::updatePlatter() {
  AnimationController* t = transition();
  if (!t) return;
  if (t->status() != AnimationStatus::reverse) platter_->setValue(t->status() == AnimationStatus::completed ? false : !unfolded_);
  else if (options_.image) platter_->setValue(true);
}

QRectF AnchoredPopupRoute::placeContent(QSizeF overall, const QWidget* content) {
  if (const std::optional<QRectF> a = anchor_ ? anchor_() : std::nullopt) lastAnchor_ = *a;
  const PopupLayoutInputs in{lastAnchor_, QMarginsF(), placement_, options_.avoid};
  const QSizeF max = popupMaxSize(in, overall);
  const QSizeF size = measureWidget(const_cast<QWidget*>(content), BoxConstraints::loose(max));
  if (PopupMorph* m = morph()) m->setAnchor(lastAnchor_);
  return QRectF(popupPosition(in, overall, size, &pin_), size);
}

Duration AnchoredPopupRoute::reverseDurationAt(double value) const {
  return popupReverseDuration(value, options_.sourceImage);
}

void AnchoredPopupRoute::runPicked(std::function<void()> action) {
  if (!action) return;
  AnimationController* t = transition();
  if (!options_.sourceImage || !t || t->isDismissed()) {
    action();
    return;
  }
  // After the popup has returned into its anchor.
  t->addStatusListener([action, fired = std::make_shared<bool>(false)](AnimationStatus s) {
    if (s != AnimationStatus::dismissed || *fired) return;
    *fired = true;
    action();
  }, this);
}

// ---- edit menu ----

EditMenuRoute::EditMenuRoute(std::shared_ptr<ValueNotifier<std::vector<PopupMenuItem>>> items,
                             std::shared_ptr<ValueNotifier<QRectF>> selection, bool elevated)
    : PopupRoute(std::chrono::milliseconds(405), std::chrono::milliseconds(150)),
      items_(std::move(items)),
      selection_(std::move(selection)),
      elevated_(elevated) {
  items_->addListener([this] { rebuild(true); }, this);
  selection_->addListener([this] { rebuild(false); }, this);
}

QWidget* EditMenuRoute::buildContent(QWidget* overlay) {
  if (elevated_) new ElevatedSurfaceTheme(overlay);
  menu_ = new EditMenuBar(items_->value(), overlay);
  return menu_;
}

QRectF EditMenuRoute::placeContent(QSizeF overall, const QWidget*) {
  if (!menu_) return {};
  frame_ = editMenuFrame(menu_->cellWidths(), overall, QMarginsF(), QMarginsF(), selection_->value());
  menu_->setFrame(frame_);
  return frame_.bounds;
}

CurvePtr EditMenuRoute::openCurve() const { return Curves::linear(); }

void EditMenuRoute::beginTransition(QWidget*) {
  if (menu_) menu_->setOpened(0);
}

void EditMenuRoute::transitionTick() {
  AnimationController* t = transition();
  if (!t || !menu_) return;
  const double v = std::clamp(t->value(), 0.0, 1.0);
  // Opens on its spring, closes easing in.
  const CurvePtr curve = t->status() == AnimationStatus::reverse ? Curves::easeIn() : editMenuOpenCurve();
  menu_->setOpened(curve->transform(v));
}

void EditMenuRoute::rebuild(bool newItems) {
  ++rebuilds_;
  if (newItems) {
    row_ = 0;
    if (menu_) menu_->setItems(items_->value());
  }
  relayout();
}

}  // namespace quorvex::ui
