/*
 * Turns widget state into input for glass panes and keeps a drop shadow under each pane that has
 * one. Changes to style, shape or glow reach the pane at once through syncPane, not just at the
 * next paint, because a host captures in its own paint, before the panes below it have painted.
 * Mouse events, the press animation and a fixed glow all end in one glow value, which both that
 * early hand-over and the paint read. Enabled state, quality and group come down the widget tree
 * through scopes. The fade and the veil follow an animation through a listener that is swapped
 * along with it.
 */
#include "app/ui_toolkit/glass/liquid_glass_views.h"

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/layer.h"
#include "app/ui_toolkit/motion.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {
namespace {

// Paints the view's drop shadows from below it: a widget cannot paint
// outside its own rect, so the shadows live in a sibling stacked under it.
class GlassShadowBox : public QWidget {
 public:
  explicit GlassShadowBox(QWidget* parent) : QWidget(parent) {
    // The box reaches past the pane and over neighbouring widgets, so it must let their clicks
    // through.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }
  // The pane rect is in this box's own coordinates, not the parent's.
  void set(QRectF pane, CornerRadii radii, std::vector<BoxShadow> shadows) {
    pane_ = pane;
    radii_ = radii;
    shadows_ = std::move(shadows);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Shadows go away together with the panes while panes are switched off.
    if (glassPanesOffCount() >= 1) return;
    QPainter p(this);
    LiquidGlassPane::paintShadows(p, pane_, radii_, shadows_);
  }

 private:
  QRectF pane_;
  CornerRadii radii_;
  std::vector<BoxShadow> shadows_;
};

// How far the shadows can reach past the pane on any side, in whole pixels. The menu shadow,
// offset (0, 8) with blur 29 and no spread, gives 8 + 0 + 58 = 66. Shadows with a non-finite reach
// are skipped, and the result is at least 0, so a negative spread never shrinks the box below the
// pane.
double shadowReachOf(const std::vector<BoxShadow>& shadows) {
  double reach = 0;
  for (const BoxShadow& s : shadows) {
    const double r = std::hypot(s.offset.x(), s.offset.y()) + s.spreadRadius + 2 * s.blurRadius;
    if (std::isfinite(r)) reach = std::max(reach, r);
  }
  return std::ceil(reach);
}

}  // namespace

std::string toString(LiquidGlassQuality quality) {
  return quality == LiquidGlassQuality::standard ? "LiquidGlassQuality.standard" : "LiquidGlassQuality.ultra";
}

// --- Scope and group ----------------------------------------------------------

LiquidGlassScope::LiquidGlassScope(QWidget* host, bool enabled, LiquidGlassQuality quality)
    : Scope<LiquidGlassSettings>(host, std::make_shared<const LiquidGlassSettings>(LiquidGlassSettings{enabled, quality})) {}

void LiquidGlassScope::set(bool enabled, LiquidGlassQuality quality) {
  const LiquidGlassSettings next{enabled, quality};
  if (*value() == next) return;
  setValue(std::make_shared<const LiquidGlassSettings>(next));
}

bool LiquidGlassScope::of(QWidget* context) {
  const auto v = Scope<LiquidGlassSettings>::of(context);
  return v ? v->enabled : false;
}

// Without a scope the answer is ultra, which differs from the standard quality that a default
// LiquidGlassSettings holds.
LiquidGlassQuality LiquidGlassScope::qualityOf(QWidget* context) {
  const auto v = Scope<LiquidGlassSettings>::of(context);
  return v ? v->quality : LiquidGlassQuality::ultra;
}

LiquidGlassGroup::LiquidGlassGroup(QWidget* host, const void* identity)
    : Scope<LiquidGlassGroupId>(host, std::make_shared<const LiquidGlassGroupId>(
                                          LiquidGlassGroupId{identity ? identity : static_cast<const void*>(host)})) {}

const void* LiquidGlassGroup::groupOf(const QWidget* context) {
  Scope<LiquidGlassGroupId>* s = Scope<LiquidGlassGroupId>::nearest(context);
  return s ? s->value()->identity : nullptr;
}

// --- Host ----------------------------------------------------------------------

LiquidGlassHost::LiquidGlassHost(QWidget* parent) : View(parent) {
  setGlassLayerKind(this, GlassLayerKind::host);
  setPaintsFromWindow(this);  // its capture treats a window's own background apart
}

LiquidGlassHost::~LiquidGlassHost() { release(); }

// Only the flags change here. The layer is made or released in the next paint, which update() asks
// for.
void LiquidGlassHost::setGlassEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  setGlassHostEnabledFlag(this, enabled);
  update();
}

void LiquidGlassHost::setChild(QWidget* child) { child_.set(child, rect()); }

QWidget* LiquidGlassHost::takeChild() { return child_.take(); }

QSizeF LiquidGlassHost::measure(const BoxConstraints& c) const { return child_.measure(c); }

void LiquidGlassHost::release() {
  // The frame number is raised only if a layer was really dropped, so repeated paints of a
  // disabled host do nothing more.
  if (!layer_) return;
  layer_.reset();
  // Panes this host captured draw their frost when next painted.
  raiseGlassFrameNumber();
}

// The layer's ratio, quality and bounds are refreshed before the early returns, so they are
// current even when this host leaves the capture to another.
void LiquidGlassHost::paintEvent(QPaintEvent* event) {
  if (!enabled_) {
    release();
    return;
  }
  if (!layer_) layer_ = std::make_unique<LiquidGlassHostLayer>();
  layer_->devicePixelRatio = devicePixelRatioF();
  layer_->quality = LiquidGlassScope::qualityOf(this);
  layer_->bounds = QRectF(rect());
  // Replayed into another host's backdrop: that host captures.
  if (glassReplayDepth() > 0) return;
  // A host above captured this pass and gathered these panes too.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    auto* above = dynamic_cast<LiquidGlassHost*>(w);
    // A host above counts only if it is enabled and its layer holds this very frame; one that last
    // captured in an older frame doesn't stop this host from capturing.
    if (above && above->enabled_ && above->layer_ && above->layer_->lastFrame() == glassFrameNumber()) return;
  }
  layer_->capture(this, event->region());
}

void LiquidGlassHost::layoutChildren() { if (child_) child_->setGeometry(rect()); }

// --- Glass view ----------------------------------------------------------------

LiquidGlass::LiquidGlass(QWidget* parent)
    : View(parent), pressAnimation_(std::make_unique<AnimationController>(this)), pane_([this] { update(); }) {
  // Each animation value goes through setPress, so the glow, the pane's inputs and the repaint
  // stay in step.
  pressAnimation_->addListener([this] { setPress(pressAnimation_->value()); }, this);
}

LiquidGlass::~LiquidGlass() {
  // The pane is disposed while the view is still whole. The shadow box belongs to the parent, so
  // it has to be deleted here; if the parent deleted it first, the QPointer is null and the delete
  // does nothing.
  pane_.dispose();
  delete shadow_;
}

void LiquidGlass::setGlassStyle(const LiquidGlassStyle& style) {
  if (style == style_) return;
  style_ = style;
  syncPane();
  update();
}

void LiquidGlass::setHold(std::optional<QRectF> hold) {
  if (hold == hold_) return;
  hold_ = hold;
  syncPane();
  update();
}

void LiquidGlass::setSteadyFrost(bool steady) {
  if (steady == steadyFrost_) return;
  steadyFrost_ = steady;
  syncPane();
  update();
}

void LiquidGlass::setBorderRadius(std::optional<CornerRadii> radius) {
  if (radius == borderRadius_) return;
  borderRadius_ = radius;
  // The shadow has its own copy of the radii, so it must be refreshed along with the pane.
  syncShadow();
  syncPane();
  update();
}

void LiquidGlass::setClipper(std::shared_ptr<const PathClipper> clipper) {
  if (clipper == clipper_) return;
  // Holds the former clipper alive until the comparison below is done.
  const std::shared_ptr<const PathClipper> old = std::move(clipper_);
  clipper_ = std::move(clipper);
  if (old && clipper_) {
    // Named first: typeid of a dereferenced pointer evaluates the call.
    const PathClipper& was = *old;
    const PathClipper& now = *clipper_;
    // The types are compared first, so sameClipAs is asked only about a clipper of its own class.
    // When the clip is the same, the new clipper stays in place and the cached outline is kept.
    if (typeid(was) == typeid(now) && now.sameClipAs(was)) return;
  }
  outline_.reset();
  syncPane();
  update();
}

void LiquidGlass::setShadows(std::vector<BoxShadow> shadows) {
  if (shadows == shadows_) return;
  shadows_ = std::move(shadows);
  syncShadow();
  update();
}

// While a fixed glow is set, only the flag is stored; setGlow uses it to pick up the right state
// once that glow is removed.
void LiquidGlass::setPressed(bool pressed) {
  if (pressed == pressed_) return;
  pressed_ = pressed;
  if (glow_) return;
  // Marks the release phase, in which currentGlow widens the glow as it fades. Pressing in takes
  // 120 ms and letting go 360 ms, before motionDuration has its say.
  fading_ = !pressed;
  using namespace std::chrono_literals;
  const Duration d = motionDuration(this, pressed ? Duration(120ms) : Duration(360ms));
  pressAnimation_->animateTo(pressed ? 1.0 : 0.0, d, Curves::easeOut());
  update();
}

void LiquidGlass::setGlow(std::optional<LiquidGlassGlow> glow) {
  if (glow == glow_) return;
  glow_ = glow;
  if (glow_) {
    // The animation is stopped before the press is set to 0, or a later tick would bring the press
    // back under the fixed glow.
    pressAnimation_->stop();
    fading_ = false;
    setPress(0);
  } else {
    fading_ = !pressed_;
    // Jumps to the end that matches the stored pressed flag, with no animated run.
    pressAnimation_->setValue(pressed_ ? 1.0 : 0.0);
  }
  syncPane();
  update();
}

void LiquidGlass::setChild(QWidget* child) {
  child_.set(child, rect());
  if (child_) watchPointer(child_.get());
}

void LiquidGlass::setPress(double press) {
  if (!std::isfinite(press)) press = 0;
  // This check must stay ahead of the pointer reset. A mouse press stores its point while press_
  // is still 0, and an animation tick that reports 0 again would otherwise wipe it.
  if (press == press_) return;
  press_ = press;
  if (press_ == 0) pointer_.reset();
  syncPane();
  update();
}

QSizeF LiquidGlass::measure(const BoxConstraints& c) const { return child_.measure(c); }

LiquidGlassGlow LiquidGlass::currentGlow() const {
  if (glow_) return *glow_;
  const QSizeF s = size();
  LiquidGlassGlow g;
  g.center = pointer_.value_or(QPointF(s.width() / 2, s.height() / 2));
  // Held, the radius is the height over the square root of 2, about 28.3 for a height of 40.
  // Fading, it grows up to four times: at press 0.5 the factor is 1 + 3 * 0.5 = 2.5, giving about
  // 70.7, while the strength has dropped to 0.08.
  g.radius = s.height() / std::sqrt(2.0) * (1 + (fading_ ? 3 * (1 - press_) : 0.0));
  g.strength = press_ * 0.16;
  g.bias = 0;
  return g;
}

LiquidGlassShape LiquidGlass::currentShape() {
  const QSizeF s = size();
  if (clipper_) {
    // The clipper runs again only when the size changed or setClipper dropped the outline, so
    // repaints at one size share one path.
    if (!outline_ || outlineSize_ != s) {
      outline_ = std::make_shared<const QPainterPath>(clipper_->clip(s));
      outlineSize_ = s;
      ++outlineBuilds_;
    }
    return LiquidGlassOutline{outline_};
  }
  // Without a radius the ends are fully round: a 120 by 40 view gets 20.
  return LiquidGlassCorners{borderRadius_.value_or(AppRadius::all(std::min(s.width(), s.height()) / 2))};
}

LiquidGlassPaneOptions LiquidGlass::paneOptions() const {
  LiquidGlassPaneOptions options;
  options.glow = currentGlow();
  options.group = LiquidGlassGroup::groupOf(this);
  options.hold = hold_;
  options.steadyFrost = steadyFrost_;
  return options;
}

void LiquidGlass::syncPane() {
  // An empty view has nothing to prepare, and a replay into a host's backdrop must not overwrite
  // the inputs of the real pane.
  if (width() <= 0 || height() <= 0 || glassReplayDepth() > 0) return;
  pane_.prepare(this, QRectF(rect()), currentShape(), style_, paneOptions());
}

void LiquidGlass::paintEvent(QPaintEvent*) {
  if (width() <= 0 || height() <= 0) {
    if (glassReplayDepth() == 0) pane_.clear();
    return;
  }
  QPainter p(this);
  // The shadows are painted by the box under this view.
  pane_.paint(p, QRectF(rect()), currentShape(), style_, paneOptions());
}

void LiquidGlass::resizeEvent(QResizeEvent*) {
  if (child_) child_->setGeometry(rect());
  // Cleared here because syncPane returns early for an empty view and would leave the old pane in
  // place.
  if (width() <= 0 || height() <= 0) pane_.clear();
  syncShadow();
  syncPane();
}

// The shadow box is a sibling, so it doesn't move along with this view by itself.
void LiquidGlass::moveEvent(QMoveEvent*) { syncShadow(); }

bool LiquidGlass::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
      handlePointer(e->type(), static_cast<QMouseEvent*>(e)->position());
      break;
    case QEvent::ParentChange:
    case QEvent::Show:
    case QEvent::Hide:
      // A new parent needs a box among its own children, and hiding this view doesn't hide a
      // sibling, so the shadow has to follow by hand.
      syncShadow();
      syncPane();
      break;
    default:
      break;
  }
  return View::event(e);
}

// Watches the mouse over the child's whole subtree, since a child that accepts an event keeps it
// from this view. Points are mapped into this view's coordinates, and the event goes on to its
// receiver as usual.
bool LiquidGlass::eventFilter(QObject* watched, QEvent* e) {
  auto* w = qobject_cast<QWidget*>(watched);
  if (w && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseMove ||
            e->type() == QEvent::MouseButtonRelease)) {
    handlePointer(e->type(), w->mapTo(this, static_cast<QMouseEvent*>(e)->position().toPoint()));
  } else if (e->type() == QEvent::ChildAdded) {
    // Widgets added below the child later need the filter too.
    watchPointer(static_cast<QChildEvent*>(e)->child());
  }
  return View::eventFilter(watched, e);
}

void LiquidGlass::watchPointer(QObject* object) {
  if (!object || !object->isWidgetType()) return;
  // Installing the same filter again only moves it in Qt, so a widget that is watched twice still
  // reports each event once.
  object->installEventFilter(this);
  for (QObject* c : object->children()) watchPointer(c);
}

void LiquidGlass::handlePointer(QEvent::Type type, QPointF local) {
  if (glow_) return;
  if (type == QEvent::MouseButtonPress || type == QEvent::MouseMove) {
    pointer_ = local;
    // With no glow showing, the point is only stored, so plain hovering causes no repaint.
    if (press_ > 0) {
      syncPane();
      update();
    }
  } else if (press_ == 0) {
    // On a release during a visible press the point is kept, so the glow fades where the pointer
    // was; setPress drops it on reaching 0.
    pointer_.reset();
  }
}

void LiquidGlass::syncShadow() {
  QWidget* parent = parentWidget();
  if (shadows_.empty() || !parent || !isVisible()) {
    if (shadow_) shadow_->hide();
    return;
  }
  // After a move to another parent the old box is useless, as a box must be a sibling of this view
  // to lie directly under it.
  if (!shadow_ || shadow_->parentWidget() != parent) {
    delete shadow_;
    shadow_ = new GlassShadowBox(parent);
  }
  const double reach = shadowReachOf(shadows_);
  // Grows the box by the reach on every side and puts the pane at (reach, reach) inside it. With a
  // reach of 66, a 200 by 100 view at (100, 100) gets a 332 by 232 box at (34, 34).
  const QRect box = geometry().adjusted(-static_cast<int>(reach), -static_cast<int>(reach), static_cast<int>(reach),
                                        static_cast<int>(reach));
  shadow_->setGeometry(box);
  const QRectF pane(QPointF(reach, reach), QSizeF(size()));
  const CornerRadii radii =
      clipper_ ? CornerRadii{} : clampGlassRadii(borderRadius_.value_or(AppRadius::all(std::min(width(), height()) / 2.0)), size());
  // The cast holds because shadow_ is only ever assigned a GlassShadowBox.
  static_cast<GlassShadowBox*>(shadow_.data())->set(pane, radii, shadows_);
  // A new widget starts on top of its siblings, so it is put under this view before it is shown.
  shadow_->stackUnder(this);
  shadow_->show();
}

// --- Fade ----------------------------------------------------------------------

LiquidGlassFade::LiquidGlassFade(QWidget* parent) : View(parent) {}

// The listener is guarded by this view, so it is dropped once the view is
// gone; the animation may already be gone itself, so it is not touched here.
LiquidGlassFade::~LiquidGlassFade() = default;

void LiquidGlassFade::setOpacity(AnimationController* opacity) {
  if (opacity == opacity_) return;
  // The listener id belongs to the old animation, so it is removed there before the pointer
  // changes.
  if (opacity_) opacity_->removeListener(listener_);
  opacity_ = opacity;
  if (opacity_) listener_ = opacity_->addListener([this] { handleOpacity(); }, this);
  handleOpacity();
}

void LiquidGlassFade::setChild(QWidget* child) {
  child_.set(child, rect());
  if (child_) setGlassLayerKind(child_.get(), GlassLayerKind::fade);
  // Gives the new child the current opacity at once, without waiting for the next tick.
  handleOpacity();
}

// No animation means 255, and NaN means 0. Rounding takes 0.5 to 128 and 0.001 to 0, so a nearly
// transparent child already counts as hidden.
int LiquidGlassFade::alpha() const {
  const double v = opacity_ ? opacity_->value() : 1.0;
  const double clamped = std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
  return static_cast<int>(std::lround(clamped * 255));
}

QSizeF LiquidGlassFade::measure(const BoxConstraints& c) const { return child_.measure(c); }

void LiquidGlassFade::handleOpacity() {
  const int a = alpha();
  // Stored before the child check, so childVisible() is right even while there is no child.
  visible_ = a != 0;
  if (!child_) return;
  // Hidden, the child neither paints nor shows in the accessibility tree.
  child_->setVisible(visible_);
  LayerInfo info = layerOf(child_.get());
  // Uses the rounded alpha, so the opacity moves in steps of 1/255 and agrees with the visibility
  // set above.
  info.opacity = a / 255.0;
  setLayer(child_.get(), info);
  update();
}

void LiquidGlassFade::layoutChildren() { if (child_) child_->setGeometry(rect()); }

void LiquidGlassFade::push(QPainter& painter, QPointF offset, int alpha, const std::function<void(QPainter&)>& paint) {
  if (alpha <= 0 || !paint) return;
  painter.save();
  painter.translate(offset);
  // Multiplies the painter's own opacity, so nested fades add up: 0.5 with an alpha of 128 gives
  // about 0.25. The restore afterwards undoes both the opacity and the offset.
  painter.setOpacity(painter.opacity() * std::min(alpha, 255) / 255.0);
  paint(painter);
  painter.restore();
}

// --- Veil ----------------------------------------------------------------------

LiquidGlassVeil::LiquidGlassVeil(QWidget* parent) : View(parent) { setGlassLayerKind(this, GlassLayerKind::veil); }

LiquidGlassVeil::~LiquidGlassVeil() = default;

void LiquidGlassVeil::setColor(AnimationController* animation, ColorAt colorAt) {
  // The colour function is taken even when the animation stays the same, as two functions can't be
  // compared.
  colorAt_ = std::move(colorAt);
  if (animation != animation_) {
    if (animation_) animation_->removeListener(listener_);
    animation_ = animation;
    if (animation_) listener_ = animation_->addListener([this] { update(); }, this);
  }
  update();
}

void LiquidGlassVeil::setChild(QWidget* child) { child_.set(child, rect()); }

QSizeF LiquidGlassVeil::measure(const BoxConstraints& c) const { return child_.measure(c); }

std::optional<Color> LiquidGlassVeil::currentColor() const {
  // Without an animation the function is asked for its colour at 1, the end of the run.
  return colorAt_ ? colorAt_(animation_ ? animation_->value() : 1.0) : std::nullopt;
}

void LiquidGlassVeil::paintEvent(QPaintEvent*) {
  const std::optional<Color> c = currentColor();
  if (!c || c->alpha == 0) {
    // Forgets the last veil, so veilLayer() doesn't report a colour that is no longer painted.
    layer_.reset();
    return;
  }
  layer_ = VeilLayer{*c, QRectF(rect())};
  QPainter p(this);
  p.fillRect(layer_->rect, c->toQColor());
}

void LiquidGlassVeil::layoutChildren() { if (child_) child_->setGeometry(rect()); }

}  // namespace quorvex::ui
