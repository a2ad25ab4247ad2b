#include "app/ui_toolkit/scaffold/bar_item_presence.h"

#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/layer.h"
#include "app/ui_toolkit/navigator/card_transition.h"
#include "app/ui_toolkit/navigator/page_transition.h"
#include "app/ui_toolkit/teardown.h"
#include "app/ui_toolkit/ticker.h"

#include <QEvent>
#include <QVariant>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <array>
#include <vector>
#include <cmath>

namespace quorvex::ui {

using namespace std::chrono_literals;

namespace {

constexpr double kFar = 1e9;  // controllers need finite bounds

AnimationController::Options presenceOptions(double value) {
  AnimationController::Options o;
  o.value = value;
  o.lowerBound = -kFar;
  o.upperBound = kFar;
  return o;
}

AnimationController::Options pulseOptions() {
  AnimationController::Options o;
  o.duration = BarItemPresence::kPulse;
  return o;
}

const SpringDescription& presenceSpring() {
  static const SpringDescription s = SpringDescription::withDurationAndBounce(416ms, 0.25);
  return s;
}
const SpringDescription& titleSpring() {
  static const SpringDescription s = SpringDescription::withDurationAndBounce(330ms, 0.0);
  return s;
}

double springAt(const SpringDescription& spring, double time) {
  if (time <= 0) return 0;
  return SpringSimulation(spring, 0, 1, 0).x(time);
}

// The live states, in the order they came; entries are cleared by their
// destructors, and the guards catch any that went another way.
std::vector<QPointer<BarItemPresence>>& liveStates() {
  static std::vector<QPointer<BarItemPresence>> states;
  return states;
}

bool pairingScheduled = false;

const void* const kBarItemGroup = &pairingScheduled;  // one glass group for every bar item

// The position of `w` in its parent with page transitions at rest: a
// card's page stands at the card's origin.
QPointF restPosOf(const QWidget* w) {
  if (auto* card = dynamic_cast<const CardTransition*>(w->parentWidget()); card && card->child() == w) return {0, 0};
  return w->pos();
}

// How much a card's page is drawn shrunk toward its centre (a page that
// recedes under the card above); 1 at rest.
double recedeScaleOf(const CardTransition& card) {
  const CardTransitionFrame f = card.frame();
  if (!f.moving || !f.scaled || !(card.width() > 0) || !(f.card.width() > 0)) return 1.0;
  const double s = f.card.width() / card.width();
  return std::isfinite(s) ? s : 1.0;
}

LayerEffect* ensureEffect(QWidget* w, QPointer<LayerEffect>& effect) {
  if (!effect || w->graphicsEffect() != effect) {
    effect = new LayerEffect(w);
    w->setGraphicsEffect(effect);
  }
  return effect;
}

QTransform scaleAbout(QSizeF size, double sx, double sy) {
  const double cx = size.width() / 2, cy = size.height() / 2;
  return QTransform::fromTranslate(cx, cy).scale(sx, sy).translate(-cx, -cy);
}

}  // namespace

BarItems presenceNow(PresenceKind kind, const std::optional<BarItems>& record, std::optional<double> held) {
  const BarItems resting{};
  if (!record) return resting;
  switch (kind) {
    case PresenceKind::item: return *record;
    case PresenceKind::title:
    case PresenceKind::foot:
      if (!record->lifted) return resting;
      return BarItems{true, false, record->shown, record->tracking};
    case PresenceKind::held: {
      if (!record->lifted) return resting;
      BarItems now{true, false, record->shown, record->tracking};
      if (!record->tracking && !record->shown) now.tracking = held ? 1.0 - *held : 0.0;
      return now;
    }
  }
  return resting;
}

std::pair<double, double> pulseAt(double t) {
  static const SpringDescription up = SpringDescription::withDurationAndBounce(292ms, 0.5);
  static const SpringDescription across = SpringDescription::withDurationAndBounce(416ms, 0.5);
  static const SpringDescription down = SpringDescription::withDurationAndBounce(416ms, 0.416);
  const double s = 0.9 * t;
  const double a = springAt(up, s);
  const double b = springAt(across, s - 0.142);
  const double c = springAt(down, s - 0.113);
  return {1 + 0.2 * (a - b), 1 + 0.2 * (a - c)};
}

double presenceScale(double presence, bool scales) { return scales ? 1.2 - 0.2 * presence : 1.0; }

bool sameSlot(const QRectF& a, const QRectF& b) {
  return QLineF(a.topLeft(), b.topLeft()).length() < 0.5 && QLineF(a.bottomRight(), b.bottomRight()).length() < 0.5;
}

double blurSigmaFor(double x) { return 10.0 * (1.0 - std::clamp(x, 0.0, 1.0)); }

namespace {

// One pass of a box blur of `radius` along rows (or columns) of a
// premultiplied image.
void boxBlurPass(QImage& img, int radius, bool horizontal) {
  if (radius <= 0) return;
  const int w = img.width(), h = img.height();
  const int lines = horizontal ? h : w, length = horizontal ? w : h;
  std::vector<std::array<int, 4>> line(static_cast<std::size_t>(length));
  const int window = 2 * radius + 1;
  for (int l = 0; l < lines; ++l) {
    auto at = [&](int i) -> QRgb* {
      return horizontal ? reinterpret_cast<QRgb*>(img.scanLine(l)) + i : reinterpret_cast<QRgb*>(img.scanLine(i)) + l;
    };
    for (int i = 0; i < length; ++i) {
      const QRgb c = *at(i);
      line[static_cast<std::size_t>(i)] = {qAlpha(c), qRed(c), qGreen(c), qBlue(c)};
    }
    std::array<int, 4> sum{0, 0, 0, 0};
    const auto px = [&](int i) -> const std::array<int, 4>& {
      static const std::array<int, 4> none{0, 0, 0, 0};
      return i < 0 || i >= length ? none : line[static_cast<std::size_t>(i)];
    };
    for (int i = -radius; i <= radius; ++i)
      for (int k = 0; k < 4; ++k) sum[static_cast<std::size_t>(k)] += px(i)[static_cast<std::size_t>(k)];
    for (int i = 0; i < length; ++i) {
      *at(i) = qRgba(sum[1] / window, sum[2] / window, sum[3] / window, sum[0] / window);
      for (int k = 0; k < 4; ++k)
        sum[static_cast<std::size_t>(k)] += px(i + radius + 1)[static_cast<std::size_t>(k)] - px(i - radius)[static_cast<std::size_t>(k)];
    }
  }
}

}  // namespace

QImage gaussianBlurred(const QImage& source, double sigma) {
  if (!(sigma > 0) || source.isNull()) return source;
  // Three box blurs come close to a Gaussian of the same spread.
  const int radius = std::max(1, static_cast<int>(std::lround(std::sqrt(4.0 * sigma * sigma + 1.0) / 2.0)));
  // Room for the spread: unpadded, the blur would stop at the glyph's box.
  const int pad = static_cast<int>(std::ceil(3.0 * sigma));
  QImage out(source.width() + 2 * pad, source.height() + 2 * pad, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  {
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    QImage plain = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    plain.setDevicePixelRatio(1.0);
    p.drawImage(pad, pad, plain);
  }
  for (int pass = 0; pass < 3; ++pass) {
    boxBlurPass(out, radius, true);
    boxBlurPass(out, radius, false);
  }
  out.setDevicePixelRatio(source.devicePixelRatio());
  return out;
}

QRectF blurredGlyphRect(QPointF centre, QSizeF size, double sigma, double ratio, double scale) {
  const double r = ratio > 0 && std::isfinite(ratio) ? ratio : 1.0;
  const double pad = sigma > 0 && std::isfinite(sigma) ? std::ceil(3.0 * sigma * r) / r : 0.0;
  const double s = std::isfinite(scale) ? std::max(scale, 0.0) : 1.0;
  const QSizeF grown = QSizeF(size.width() + 2 * pad, size.height() + 2 * pad) * s;
  return QRectF(centre - QPointF(grown.width() / 2, grown.height() / 2), grown);
}

// ---- BarItemGlyph ----

// Paints the blurred glyphs over the bar item, in the item's parent: there
// only the parent's own box cuts them. It takes no input.
class BarItemGlyph::BlurSpill : public QWidget {
 public:
  BlurSpill(BarItemGlyph* owner, QWidget* host) : QWidget(host), owner_(owner) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QWidget* host = parentWidget();
    if (!owner_ || !host) return;
    qreal opacity = 1;
    const QTransform toHost = owner_->toSpillHost(host, &opacity);
    QPainter p(this);
    p.setOpacity(opacity);
    p.setTransform(toHost * QTransform::fromTranslate(-x(), -y()));
    owner_->paintGlyphs(p);
  }

 private:
  QPointer<BarItemGlyph> owner_;
};

BarItemGlyph::BarItemGlyph(QWidget* glyph, QWidget* parent) : View(parent), glyph_(glyph) {
  if (glyph) {
    glyph->setParent(this);
    glyph->show();
  }
  attach();
}

BarItemGlyph::~BarItemGlyph() {
  // The spill reads this view's members: it goes while they are whole.
  delete spill_.data();
  if (presence_ && listener_) presence_->swap_.removeListener(listener_);
  if (presence_ && presenceListener_) presence_->presence_.removeListener(presenceListener_);
}

void BarItemGlyph::attach() {
  BarItemPresence* found = nullptr;
  for (QWidget* w = parentWidget(); w && !found; w = w->parentWidget()) {
    found = dynamic_cast<BarItemPresence*>(w);
    // A lifted item is no longer below its presence: its owner mark tells.
    if (!found) found = dynamic_cast<BarItemPresence*>(w->property("qvBarItemOwner").value<QObject*>());
  }
  if (found == presence_) return;
  if (presence_ && listener_) presence_->swap_.removeListener(listener_);
  if (presence_ && presenceListener_) presence_->presence_.removeListener(presenceListener_);
  listener_ = presenceListener_ = 0;
  presence_ = found;
  if (found) {
    listener_ = found->swap_.addListener([this] { sync(); }, this);
    // At the ultra quality an arriving or leaving glyph is blurred.
    presenceListener_ = found->presence_.addListener([this] { if (ultra_) sync(); }, this);
  }
  dependenciesChanged();
}

void BarItemGlyph::dependenciesChanged() {
  View::dependenciesChanged();
  ultra_ = LiquidGlassScope::of(this) && LiquidGlassScope::qualityOf(this) == LiquidGlassQuality::ultra;
  sync();
}

double BarItemGlyph::swapAmount() const { return presence_ && presence_->previous_ ? presence_->swap_.value() : 1.0; }

bool BarItemGlyph::swapping() const { return presence_ && presence_->previous_.has_value(); }

double BarItemGlyph::glyphBlur() const {
  if (!ultra_ || !presence_) return 0;
  const double x = swapping() ? swapAmount() : presence_->presence_.value();
  return blurSigmaFor(x);
}

double BarItemGlyph::previousBlur() const { return ultra_ && swapping() ? blurSigmaFor(1.0 - swapAmount()) : 0; }

void BarItemGlyph::sync() {
  // A grab below sends this view's pending resize, which syncs again.
  if (!glyph_ || grabbing_) return;
  const double blur = glyphBlur();
  if (blur <= 0) sharp_ = QImage();
  if (!swapping() && blur <= 0) {
    // At rest the glyph paints as it is: a layer kept doing nothing drew it
    // off its place where a page's own layer renders the bar.
    if (effect_ && glyph_->graphicsEffect() == effect_) glyph_->setGraphicsEffect(nullptr);  // deletes it
    syncSpill();
    update();
    return;
  }
  if (blur > 0) {
    if (sharp_.isNull()) {
      // The glyph as it is, once; the blurred copy is painted from it.
      if (effect_) effect_->setLayer(LayerInfo{});
      grabbing_ = true;
      sharp_ = glyph_->grab().toImage();
      grabbing_ = false;
    }
    LayerInfo hidden;
    hidden.opacity = 0;
    ensureEffect(glyph_, effect_)->setLayer(hidden);
    syncSpill();
    update();
    return;
  }
  // The new glyph grows from 20 % (the spring's overshoot shows).
  const double s = swapAmount();
  LayerInfo layer;
  layer.transform = scaleAbout(glyph_->size(), 0.8 * s + 0.2, 0.8 * s + 0.2);
  layer.opacity = std::clamp(s, 0.0, 1.0);
  ensureEffect(glyph_, effect_)->setLayer(layer);
  syncSpill();
  update();
}

QSizeF BarItemGlyph::measure(const BoxConstraints& c) const {
  return glyph_ ? measureWidget(glyph_, c) : c.constrain(QSizeF(0, 0));
}

void BarItemGlyph::resizeEvent(QResizeEvent* e) {
  View::resizeEvent(e);
  if (glyph_) glyph_->setGeometry(rect());
  sharp_ = QImage();
  sync();
}

void BarItemGlyph::paintEvent(QPaintEvent*) {
  // While blurred the spill paints them, uncut by this box.
  if (spill_ && !spill_->isHidden()) return;
  QPainter p(this);
  paintGlyphs(p);
}

void BarItemGlyph::paintGlyphs(QPainter& p) const {
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QPointF centre = QRectF(rect()).center();
  const auto draw = [&](const QImage& image, double amount, double scale, double sigma) {
    if (image.isNull()) return;
    const QImage shown = sigma > 0 ? gaussianBlurred(image, sigma * image.devicePixelRatio()) : image;
    const QSizeF size = shown.deviceIndependentSize();
    p.save();
    p.setOpacity(p.opacity() * std::clamp(amount, 0.0, 1.0));
    p.translate(centre);
    p.scale(scale, scale);
    p.drawImage(QPointF(-size.width() / 2, -size.height() / 2), shown);
    p.restore();
  };
  if (swapping() && !presence_->previous_->picture.isNull()) {
    // The old glyph shrinks toward 20 % and fades.
    const double amount = 1.0 - swapAmount();
    draw(presence_->previous_->picture.toImage(), amount, 0.8 * amount + 0.2, previousBlur());
  }
  if (const double sigma = glyphBlur(); sigma > 0) {
    const double s = swapping() ? swapAmount() : 1.0;
    draw(sharp_, swapping() ? s : 1.0, swapping() ? 0.8 * s + 0.2 : 1.0, sigma);
  }
}

QRectF BarItemGlyph::glyphsRect() const {
  const QPointF centre = QRectF(rect()).center();
  QRectF out;
  const auto add = [&](const QImage& image, double scale, double sigma) {
    if (image.isNull()) return;
    out |= blurredGlyphRect(centre, image.deviceIndependentSize(), sigma, image.devicePixelRatio(), scale);
  };
  if (swapping() && !presence_->previous_->picture.isNull()) {
    const double amount = 1.0 - swapAmount();
    add(presence_->previous_->picture.toImage(), 0.8 * amount + 0.2, previousBlur());
  }
  if (const double sigma = glyphBlur(); sigma > 0) {
    const double s = swapping() ? swapAmount() : 1.0;
    add(sharp_, swapping() ? 0.8 * s + 0.2 : 1.0, sigma);
  }
  return out;
}

QWidget* BarItemGlyph::spillHost() const {
  if (!presence_ || !presence_->child_) return nullptr;
  QWidget* host = presence_->child_->parentWidget();
  // The item's own box is the button's: the spill goes to what holds the item.
  if (host == presence_) host = presence_->parentWidget();
  return host && host->isAncestorOf(this) ? host : nullptr;
}

QTransform BarItemGlyph::toSpillHost(QWidget* host, qreal* opacity) const {
  QWidget* child = presence_ ? presence_->child_.data() : nullptr;
  LayerInfo layer;
  if (child && presence_->effect_ && child->graphicsEffect() == presence_->effect_) layer = presence_->effect_->layer();
  if (opacity) *opacity = layer.opacity;
  if (!child) return QTransform::fromTranslate(mapTo(host, QPoint()).x(), mapTo(host, QPoint()).y());
  // The item's layer scales about the item's top-left, which sits at `at`.
  const QPoint in = mapTo(child, QPoint());
  const QPoint at = child->mapTo(host, QPoint());
  return QTransform::fromTranslate(in.x(), in.y()) * layer.transform * QTransform::fromTranslate(at.x(), at.y());
}

void BarItemGlyph::syncSpill() {
  const bool blurred = glyphBlur() > 0 || previousBlur() > 0;
  QWidget* host = blurred ? spillHost() : nullptr;
  if (!host) {
    if (spill_) spill_->hide();
    return;
  }
  if (!spill_ || spill_->parentWidget() != host) {
    delete spill_.data();
    spill_ = new BlurSpill(this, host);
  }
  const QTransform toHost = toSpillHost(host, nullptr);
  // The item's layer may move before the next sync: room for it unscaled too.
  const QRectF glyphs = glyphsRect().adjusted(-1, -1, 1, 1);
  const QRectF reach = toHost.mapRect(glyphs) | glyphs.translated(toHost.map(QPointF(0, 0)));
  spill_->setGeometry(reach.toAlignedRect() & host->rect());
  spill_->raise();
  spill_->show();
  spill_->update();
}

bool BarItemGlyph::event(QEvent* e) {
  const bool r = View::event(e);
  if (e->type() == QEvent::ParentChange) attach();
  return r;
}

// ---- BarItemPresence ----

BarItemPresence::BarItemPresence(PresenceKind kind, QWidget* child, QWidget* parent)
    : View(parent),
      kind_(kind),
      child_(child),
      presence_(this, presenceOptions(0)),
      swap_(this, presenceOptions(1)),
      pulse_(this, pulseOptions()) {
  liveStates().push_back(this);
  if (child) {
    if (kind != PresenceKind::held) new LiquidGlassGroup(child, kBarItemGroup);
    child->setParent(this);
    child->show();
    // The glyph inside was built before it had an item around it.
    child->setProperty("qvBarItemOwner", QVariant::fromValue<QObject*>(this));
    if (BarItemGlyph* g = glyph()) g->attach();
  }
  presence_.addStatusListener([this](AnimationStatus) { updateLift(); }, this);
  pulse_.addStatusListener([this](AnimationStatus) { updateLift(); }, this);
  presence_.addListener([this] { applyPresence(); }, this);
  pulse_.addListener([this] { applyPresence(); }, this);
  swap_.addStatusListener(
      [this](AnimationStatus) {
        if (!swap_.isAnimating() && previous_) {
          previous_.reset();
          if (auto* g = glyph()) g->sync();
        }
        updateLift();
      },
      this);
  // Its place is known once it is shown (Show), not while it is built.
}

BarItemPresence::~BarItemPresence() {
  auto& states = liveStates();
  states.erase(std::remove_if(states.begin(), states.end(),
                              [this](const QPointer<BarItemPresence>& p) { return !p || p.data() == this; }),
               states.end());
  if (route_ && barItemsListener_) route_->barItems().removeListener(barItemsListener_);
  if (route_ && heldListener_) route_->secondaryAnimation().removeListener(heldListener_);
  if (route_ && animationListener_) route_->animation().removeListener(animationListener_);
  // A lifted child lives in the overlay; it goes with its item.
  if (child_ && child_->parentWidget() != this) delete child_.data();
  // The glyph inside listens to the controllers: it goes while they stand.
  tearDownChildren(this);
}

std::vector<BarItemPresence*> BarItemPresence::live() {
  std::vector<BarItemPresence*> out;
  for (const auto& p : liveStates())
    if (p) out.push_back(p.data());
  return out;
}

ValueNotifier<bool>* BarItemPresence::filledOf(QWidget* context) {
  for (QWidget* w = context; w; w = w->parentWidget()) {
    if (auto* p = dynamic_cast<BarItemPresence*>(w)) return &p->filled_;
    // A lifted child is no longer below its item: its lift layer knows it.
    if (auto* owner = w->property("qvBarItemOwner").value<QObject*>())
      if (auto* p = dynamic_cast<BarItemPresence*>(owner)) return &p->filled_;
  }
  return nullptr;
}

BarItems BarItemPresence::now() const {
  std::optional<BarItems> record;
  std::optional<double> held;
  if (route_) {
    // Worked out afresh: a route's published record is stale until its
    // first transition starts.
    record = route_->computeBarItems();
    if (kind_ == PresenceKind::held) held = route_->secondaryAnimation().value();
  }
  return presenceNow(kind_, record, held);
}

void BarItemPresence::dependencyChanged() {
  if (mediaSettingsOf(this).disableAnimations) finishMotion();
  PageRoute* route = PageRoute::cardRouteOf(Route::of(this));
  if (route == route_ && target_) return;
  // Pages are put together before they are placed in their route, so the
  // first route found sets the starting presence again.
  const bool firstRoute = route && !routed_;
  if (firstRoute) {
    routed_ = true;
    target_.reset();
  }
  if (route_ && barItemsListener_) route_->barItems().removeListener(barItemsListener_);
  if (route_ && heldListener_) route_->secondaryAnimation().removeListener(heldListener_);
  if (route_ && animationListener_) route_->animation().removeListener(animationListener_);
  barItemsListener_ = heldListener_ = animationListener_ = 0;
  route_ = route;
  if (route) {
    barItemsListener_ = route->barItems().addListener([this] { handleMotion(); }, this);
    // The record is worked out from the route's animations, which change
    // before the published record catches up.
    heldListener_ = route->secondaryAnimation().addListener([this] { handleMotion(); }, this);
    animationListener_ = route->animation().addListener([this] { handleMotion(); }, this);
    route->animation().addStatusListener([this](AnimationStatus) { handleMotion(); }, this);
    route->secondaryAnimation().addStatusListener([this](AnimationStatus) { handleMotion(); }, this);
  }
  if (!target_) {
    const BarItems n = now();
    target_ = n.shown && !n.lifted ? 1.0 : 0.0;
    presence_.setValue(*target_);
  }
  handleMotion();
}

void BarItemPresence::handleMotion() {
  const BarItems n = now();
  const bool ownTracking = route_ && route_->computeBarItems().tracking.has_value();
  filled_.setValue(!n.lifted || n.shown ? true : ownTracking);
  if (n.tracking) {
    tracking_ = true;
    presence_.setValue(*n.tracking);
  } else {
    const double x = n.shown ? 1.0 : 0.0;
    if (!tracking_ && target_ && x == *target_) {
      updateLift();
    } else {
      tracking_ = false;
      target_ = x;
      settle(x);
    }
  }
  updateLift();
  // While lifted it follows its place on every step of the routes' motion
  // (a receding page shrinks it); one that cannot be measured stays put.
  if (rest_) {
    if (const auto r = restIn(overlay()); r && *r != *rest_) {
      rest_ = r;
      placeChild();
    }
  }
}

void BarItemPresence::settle(double x) {
  if (kind_ == PresenceKind::held) {
    presence_.setValue(x);
    return;
  }
  if (!presence_.isAnimating() && presence_.value() == x) return;
  // On a page out of sight (its tickers off) a spring never ends: the item
  // would stay lifted over whatever the window shows now.
  if (!TickerMode::enabledAt(this)) {
    presence_.setValue(x);
    if (swap_.isAnimating() || pulse_.isAnimating()) endSwap();
    return;
  }
  const double v = presence_.isAnimating() ? presence_.velocity() : 0.0;
  const SpringDescription& spring = kind_ == PresenceKind::item ? presenceSpring() : titleSpring();
  presence_.animateWith(std::make_shared<SpringSimulation>(spring, presence_.value(), x, v, Tolerance{}, true));
  schedulePairing();
}

void BarItemPresence::finishMotion() {
  if (presence_.isAnimating() && target_) presence_.setValue(*target_);
  if (swap_.isAnimating() || pulse_.isAnimating()) endSwap();
  updateLift();
}

bool BarItemPresence::lifts() const {
  const BarItems n = now();
  if (n.lifted || n.moving || presence_.isAnimating() || swap_.isAnimating() || pulse_.isAnimating()) return true;
  return tracking_;
}

void BarItemPresence::updateLift() {
  if (lifts() == rest_.has_value()) {
    if (rest_) placeChild();
    return;
  }
  // Reparenting waits only while a frame is laid out and painted.
  if (FrameScheduler::instance().schedulerPhase() != SchedulerPhase::persistentCallbacks) {
    if (lifts()) {
      lift();
    } else {
      land();
    }
    return;
  }
  if (liftScheduled_) return;
  liftScheduled_ = true;
  FrameScheduler::instance().addPostFrameCallback(
      [this](Duration) {
        liftScheduled_ = false;
        updateLift();
      },
      this);
}

QWidget* BarItemPresence::overlay() const {
  Navigator* nav = rootOverlay_ ? Navigator::root() : nullptr;
  if (!nav && route_) nav = route_->navigator();
  return nav ? nav->overlayLayer() : nullptr;
}

std::optional<QRectF> BarItemPresence::restIn(const QWidget* ancestor) const {
  // A page that shows its picture while it moves hides its live widgets;
  // their geometry still tells where they rest.
  if (width() <= 0 || height() <= 0) return std::nullopt;
  // A layer over a navigator (its overlay) measures in the navigator.
  QPointF shift(0, 0);
  if (ancestor && !ancestor->isAncestorOf(this) && ancestor->parentWidget() &&
      ancestor->parentWidget()->isAncestorOf(this)) {
    shift = -QPointF(ancestor->pos());
    ancestor = ancestor->parentWidget();
  }
  return measureAtRest([&]() -> std::optional<QRectF> {
    QPointF at(0, 0);
    double scale = 1.0;
    const QWidget* w = this;
    for (; w && w != ancestor; w = w->parentWidget()) {
      if (!w->parentWidget()) {
        at += w->mapToGlobal(QPointF(0, 0));  // the window's own place
        break;
      }
      // A page that recedes under a card shrinks toward its centre: the
      // item shrinks with it; the card's slide is no part of its rest.
      if (auto* card = dynamic_cast<const CardTransition*>(w->parentWidget()); card && card->child() == w) {
        const double s = recedeScaleOf(*card);
        const QPointF c = QRectF(card->rect()).center();
        at = c + (at - c) * s;
        scale *= s;
        continue;
      }
      at += restPosOf(w);
    }
    if (ancestor && w != ancestor) return std::nullopt;
    const QRectF r(at + shift, QSizeF(size()) * scale);
    if (!std::isfinite(r.left()) || !std::isfinite(r.top()) || !(r.width() > 0) || !(r.height() > 0))
      return std::nullopt;
    return r;
  });
}

void BarItemPresence::lift() {
  if (!child_ || !route_) return;
  rootOverlay_ = !route_->secondaryAnimation().isDismissed();
  QWidget* host = overlay();
  if (!host) return;
  const auto rect = restIn(host);
  if (!rect) return;
  const bool painted = presence_.value() > 0;
  rest_ = rect;
  restSize_ = size();
  child_->setProperty("qvBarItemOwner", QVariant::fromValue<QObject*>(this));
  child_->setParent(host);
  placeChild();
  child_->show();
  if (painted) route_->retakeSnapshot();
}

void BarItemPresence::land() {
  rest_.reset();
  placedScale_ = 1.0;
  if (!child_) return;
  child_->setParent(this);
  child_->setGeometry(rect());
  child_->show();
  applyPresence();
}

void BarItemPresence::placeChild() {
  if (!child_ || !rest_) return;
  // The item keeps its own size; a receding page's scale is its layer's.
  placedScale_ = restSize_.width() > 0 ? rest_->width() / restSize_.width() : 1.0;
  child_->setGeometry(QRect(rest_->topLeft().toPoint(), restSize_.toSize()));
  child_->raise();
  // A hidden or covered item takes no presses while it is lifted.
  const bool current = route_ && route_->isCurrent();
  child_->setAttribute(Qt::WA_TransparentForMouseEvents, !now().shown || !current);
  applyPresence();
}

void BarItemPresence::scheduleRemeasure() {
  if (remeasureScheduled_) return;
  remeasureScheduled_ = true;
  FrameScheduler::instance().addPostFrameCallback(
      [this](Duration) {
        remeasureScheduled_ = false;
        if (!rest_) return;
        const auto r = restIn(overlay());
        if (r && *r != *rest_) {
          rest_ = r;
          placeChild();
        }
      },
      this);
}

void BarItemPresence::applyPresence() {
  if (!child_) return;
  const double p = presence_.value();
  const double pulse = pulse_.value();
  const bool present = p == 1.0 && (pulse == 0.0 || pulse == 1.0);
  const double placed = rest_ ? placedScale_ : 1.0;
  if (present) {
    if (placed != 1.0) {
      LayerInfo layer;
      layer.transform = QTransform::fromScale(placed, placed);
      ensureEffect(child_, effect_)->setLayer(layer);
    } else if (effect_) {
      // At rest the item paints as it is: a layer kept without doing
      // anything rendered it again on every frame the bar repainted.
      setLayer(child_, LayerInfo{});
    }
    child_->setAttribute(Qt::WA_TransparentForMouseEvents, rest_ && (!now().shown || !(route_ && route_->isCurrent())));
    return;
  }
  const auto [sx, sy] = pulseAt(pulse);
  const double a = presenceScale(p, kind_ == PresenceKind::item);
  LayerInfo layer;
  layer.transform = scaleAbout(child_->size(), sx * a, sy * a) * QTransform::fromScale(placed, placed);
  layer.opacity = std::clamp(p, 0.0, 1.0);
  ensureEffect(child_, effect_)->setLayer(layer);
}

void BarItemPresence::endSwap() {
  swap_.setValue(1);
  pulse_.stop();
  pulse_.setValue(0);
  if (previous_) {
    previous_.reset();
    if (auto* g = glyph()) g->sync();
  }
}

void BarItemPresence::handOver() {
  endSwap();
  presence_.setValue(0);
  updateLift();
}

// ---- pairing ----

bool BarItemPresence::arriving() const {
  return kind_ == PresenceKind::item && target_ == 1.0 && presence_.value() <= 0.1 && !previous_;
}

bool BarItemPresence::leaving() const {
  return kind_ == PresenceKind::item && target_ == 0.0 && presence_.value() >= 0.9;
}

bool BarItemPresence::sharesSlotWith(const BarItemPresence& other) const {
  if (!other.leaving() || !route_ || !other.route_ || route_ == other.route_) return false;
  if (route_->navigator() != other.route_->navigator()) return false;
  // The item stays in its page while its child is lifted, so both measure.
  const auto a = restIn(nullptr);
  const auto b = other.restIn(nullptr);
  return a && b && sameSlot(*a, *b);
}

BarItemGlyph* BarItemPresence::glyph() const {
  QWidget* root = child_;
  if (!root) return nullptr;
  std::vector<BarItemGlyph*> outer;
  // A glyph inside another glyph is not looked at. (Views carry no meta
  // object of their own, so the type is told by dynamic_cast.)
  for (QWidget* w : root->findChildren<QWidget*>()) {
    auto* g = dynamic_cast<BarItemGlyph*>(w);
    if (!g) continue;
    bool nested = false;
    for (QWidget* w = g->parentWidget(); w && w != root; w = w->parentWidget())
      if (dynamic_cast<BarItemGlyph*>(w)) nested = true;
    if (!nested) outer.push_back(g);
  }
  if (auto* self = dynamic_cast<BarItemGlyph*>(root)) return self;
  return outer.size() == 1 ? outer.front() : nullptr;
}

bool BarItemPresence::sameGlyph(const QWidget* a, const QWidget* b) {
  if (a == b) return true;
  auto* ga = dynamic_cast<const GlyphIcon*>(a);
  auto* gb = dynamic_cast<const GlyphIcon*>(b);
  if (!ga || !gb || ga->glyph() != gb->glyph()) return false;
  auto* ma = const_cast<GlyphIcon*>(ga);
  auto* mb = const_cast<GlyphIcon*>(gb);
  return ma->shownFill() == mb->shownFill() && ma->shownSize() == mb->shownSize() && ma->shownColor() == mb->shownColor();
}

void BarItemPresence::takeOver(BarItemPresence& other) {
  BarItemGlyph* mine = glyph();
  BarItemGlyph* theirs = other.glyph();
  if (!mine || !theirs || !mine->glyph() || !theirs->glyph()) return;
  // Emplaced, not chosen by ?: -- GCC 12 -O2 then reads the empty branch as uninitialised.
  std::optional<double> swapWas;
  if (other.swap_.isAnimating()) swapWas.emplace(other.swap_.value());
  std::optional<double> pulseWas;
  if (other.pulse_.isAnimating()) pulseWas.emplace(other.pulse_.value());
  QWidget* theirGlyph = theirs->glyph();
  const bool same = sameGlyph(mine->glyph(), theirGlyph);
  PreviousGlyph previous;
  if (!same) {
    previous.picture = theirGlyph->grab();
    previous.identity = theirGlyph;
  }
  other.handOver();
  ++takeOvers_;
  if (!same) {
    const double s0 = swapWas ? 1.0 - *swapWas : 0.0;
    swap_.animateWith(std::make_shared<SpringSimulation>(presenceSpring(), s0, 1, 0, Tolerance{}, true));
    pulse_.forward(pulseWas.value_or(0.0));
    previous_ = std::move(previous);
    mine->sync();
  }
  presence_.setValue(1);
  updateLift();
}

void BarItemPresence::schedulePairing() {
  if (pairingScheduled) return;
  pairingScheduled = true;
  FrameScheduler::instance().addPostFrameCallback([](Duration) { pairNow(); });
}

void BarItemPresence::pairNow() {
  pairingScheduled = false;
  // A copy: a take-over changes states, and states may go meanwhile.
  const std::vector<QPointer<BarItemPresence>> states = liveStates();
  for (const auto& a : states) {
    if (!a || !a->arriving()) continue;
    for (const auto& b : states) {
      if (!a) break;
      if (!b || b == a || !a->sharesSlotWith(*b)) continue;
      a->takeOver(*b);
      break;
    }
  }
}

QSizeF BarItemPresence::measure(const BoxConstraints& c) const {
  if (rest_) return c.constrain(restSize_);
  return child_ ? measureWidget(child_, c) : c.constrain(QSizeF(0, 0));
}

void BarItemPresence::resizeEvent(QResizeEvent* e) {
  View::resizeEvent(e);
  if (child_ && !rest_) {
    child_->setGeometry(rect());
    applyPresence();
  }
  if (rest_) scheduleRemeasure();
}

bool BarItemPresence::event(QEvent* e) {
  // At rest it is as large as its item: an item measured anew asks the row.
  if (e->type() == QEvent::LayoutRequest && child_ && !rest_) {
    child_->setGeometry(rect());
    updateGeometry();
  }
  const bool r = View::event(e);
  if (e->type() == QEvent::Show || (e->type() == QEvent::ParentChange && target_)) dependencyChanged();
  return r;
}

}  // namespace quorvex::ui
