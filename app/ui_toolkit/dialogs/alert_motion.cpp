/*
 * Moves an alert dialog in and out. AlertMotion turns the route's animation into a spring-curved
 * value, from which scale and opacity follow; the scrim and the transition both read it. Opening
 * scales and fades the live page, while closing fades a snapshot of it at the scale it had. A
 * shield takes the mouse while the page moves and passes presses outside the card to the scrim,
 * which decides whether to dismiss.
 */
#include "app/ui_toolkit/dialogs/alert_motion.h"

#include "app/ui_toolkit/dialogs/alert_glass.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/layer.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/page_transition.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {

const CurvePtr& alertSpring() {
  static const CurvePtr curve = std::make_shared<SpringCurve>(
      SpringDescription::withDurationAndBounce(std::chrono::milliseconds(275), 0.0),
      std::chrono::duration<double>(kAlertTransitionDuration).count());
  return curve;
}

// Runs from 1.2 at 0 through 1.1 at 0.5 to 1.0 at 1.
double alertScaleOf(double curved) { return 1.2 + (1.0 - 1.2) * curved; }

QColor alertScrimColorAt(const QColor& color, double curved) {
  QColor c = color;
  // The curve scales the colour's own alpha, so 0.5 at a value of 0.5 gives 0.25. The clamp keeps
  // an overshooting spring from exceeding the given alpha.
  c.setAlphaF(static_cast<float>(color.alphaF() * std::clamp(curved, 0.0, 1.0)));
  return c;
}

// ---- motion ----

AlertMotion::AlertMotion(AnimationProxy& animation) : animation_(animation) {
  statusListener_ = animation_.addStatusListener([this](AnimationStatus s) { handleStatus(s); });
  // The listener reports later changes, so the status at construction is handled here. The
  // animation is held by reference and must outlive this object, whose destructor removes the
  // listener.
  handleStatus(animation_.status());
}

AlertMotion::~AlertMotion() { animation_.removeStatusListener(statusListener_); }

void AlertMotion::handleStatus(AnimationStatus status) {
  // The scale is read before the curve may switch, so the freeze holds what
  // was on screen.
  if (status == AnimationStatus::reverse) {
    if (!frozen_) frozen_ = alertScaleOf(value());
  } else {
    frozen_.reset();
  }
  if (status == AnimationStatus::dismissed || status == AnimationStatus::completed) {
    direction_.reset();
  } else if (!direction_) {
    // The first direction is kept until the run ends. An opening reversed at 0.4 therefore stays
    // on the opening curve on its way back, and the value does not jump.
    direction_ = status;
  }
}

double AlertMotion::value() const {
  const double t = std::clamp(animation_.value(), 0.0, 1.0);
  const AnimationStatus d = direction_.value_or(animation_.status());
  // Mirrors the spring so that closing also starts at its beginning: at t = 0.75 the result is 1
  // minus the spring at 0.25.
  if (d == AnimationStatus::reverse) return 1.0 - alertSpring()->transform(1.0 - t);
  return alertSpring()->transform(t);
}

double AlertMotion::opacity() const { return std::clamp(value(), 0.0, 1.0); }

double AlertMotion::scale() const { return frozen_ ? *frozen_ : alertScaleOf(value()); }

// A dismissed animation counts as moving too, so the shield is already up before opening starts.
bool AlertMotion::moving() const { return animation_.status() != AnimationStatus::completed; }

// ---- scrim ----

AlertScrim::AlertScrim(QWidget* parent, Route* route, const AlertMotion& motion, QColor color, bool dismissible,
                       std::optional<QString> label, std::function<void()> onDismiss)
    : View(parent), route_(route), motion_(motion), color_(color), dismissible_(dismissible),
      onDismiss_(std::move(onDismiss)) {
  setObjectName(QStringLiteral("alertScrim"));
  // Only a barrier that closes anything is announced.
  setAccessibleName(dismissible_ && label ? *label : QString());
  // With a running route the veil draws the scrim, and paintEvent then leaves the painting to it.
  if (route && route->controller() && !route->offstage()) {
    veil_ = new LiquidGlassVeil(this);
    const AlertMotion* m = &motion_;
    const QColor c = color_;
    veil_->setColor(route->controller().get(),
                    [m, c](double) -> std::optional<Color> {
                      const QColor now = alertScrimColorAt(c, m->value());
                      return Color{static_cast<float>(now.alphaF()), static_cast<float>(now.redF()),
                                   static_cast<float>(now.greenF()), static_cast<float>(now.blueF())};
                    });
    veil_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  motion.animation().addListener([this] { update(); }, this);
}

QColor AlertScrim::colorNow() const { return alertScrimColorAt(color_, motion_.value()); }

void AlertScrim::handlePress() { pressed_ = true; }

void AlertScrim::handleRelease() {
  const bool wasPressed = pressed_;
  pressed_ = false;
  // A release counts when a press came before it and the route is still the current one, so a
  // dialog under another route stays open.
  if (!wasPressed || !dismissible_ || !route_ || !route_->isCurrent()) return;
  if (onDismiss_) onDismiss_();
}

void AlertScrim::paintEvent(QPaintEvent*) {
  if (veil_) return;
  const QColor c = colorNow();
  if (c.alpha() == 0) return;
  QPainter p(this);
  p.fillRect(rect(), c);
}

void AlertScrim::mousePressEvent(QMouseEvent* e) {
  e->accept();
  handlePress();
}

void AlertScrim::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  if (!rect().contains(e->position().toPoint())) {
    pressed_ = false;
    return;
  }
  handleRelease();
}

void AlertScrim::layoutChildren() { if (veil_) veil_->setGeometry(rect()); }

// ---- transition ----

// Covers the page while it moves: a scaled, fading page must not take
// input meant for where it will be.
class AlertShield : public QWidget {
 public:
  explicit AlertShield(AlertTransition* owner) : QWidget(owner), owner_(owner) {
    setAttribute(Qt::WA_NoSystemBackground);
    setObjectName(QStringLiteral("alertShield"));
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    e->accept();
    owner_->shieldPress(e->position());
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    e->accept();
    owner_->shieldRelease(e->position());
  }
  void wheelEvent(QWheelEvent* e) override { e->accept(); }

 private:
  AlertTransition* owner_;
};

AlertTransition::AlertTransition(QWidget* parent, const AlertMotion& motion, QWidget* page, AlertScrim* scrim)
    : View(parent),
      motion_(motion),
      page_(page),
      scrim_(scrim),
      opacity_(std::make_unique<AnimationController>(
          this, AnimationController::Options{.value = motion.opacity(), .lowerBound = 0.0, .upperBound = 1.0})) {
  setObjectName(QStringLiteral("alertTransition"));
  // Glass inside the dialog keeps its backdrop while it fades.
  fade_ = new LiquidGlassFade(this);
  fade_->setOpacity(opacity_.get());
  if (page_) fade_->setChild(page_);
  shield_ = new AlertShield(this);
  motion.animation().addListener([this] { tick(); }, this);
  // A status change needs its own tick: reversing takes the snapshot and completing hides the
  // shield.
  motion.animation().addStatusListener([this](AnimationStatus) { tick(); }, this);
  tick();
}

QRectF AlertTransition::shownCardRect() const {
  if (!page_) return QRectF(rect());
  // The card's laid-out rectangle, scaled about the view's centre. In a width of 400 at scale 1.2,
  // a card from 100 to 300 shows from 80 to 320.
  const QRectF card = surfaceRectIn(page_).translated(page_->pos());
  const double s = motion_.scale();
  const QPointF c = QRectF(rect()).center();
  return QRectF(c + (card.topLeft() - c) * s, card.size() * s);
}

void AlertTransition::tick() {
  const bool moving = motion_.moving();
  const bool closing = motion_.frozenScale().has_value();
  if (page_) {
    if (closing && grab_.isNull() && fade_->isVisible() && page_->isVisible() && width() > 0 && height() > 0) {
      // What the dialog shows when it starts to close is what fades out.
      setLayer(page_, LayerInfo{});
      grab_ = page_->grab();
      fade_->hide();
    }
    // Opening again during a close drops the snapshot and brings back the live page.
    if (!closing && !grab_.isNull()) {
      grab_ = QPixmap();
      fade_->show();
    }
    if (grab_.isNull()) {
      const double s = motion_.scale();
      const QPointF c = QRectF(page_->rect()).center();
      const double o = moving ? motion_.opacity() : 1.0;
      opacity_->setValue(o);
      // The scale here, the opacity through the fade (one layer of the two).
      LayerInfo layer;
      if (moving) layer.transform = QTransform::fromTranslate(c.x(), c.y()).scale(s, s).translate(-c.x(), -c.y());
      // Read after opacity_ is set above, since the fade takes its opacity from that controller.
      layer.opacity = fade_->alpha() / 255.0;
      setLayer(page_, layer);
    }
  }
  shield_->setVisible(moving);
  if (moving) shield_->raise();
  update();
}

void AlertTransition::resizeEvent(QResizeEvent*) {
  fade_->setGeometry(rect());
  if (page_) page_->setGeometry(rect());
  shield_->setGeometry(rect());
  // The scale is centred on the page, so a new size needs a new transform.
  tick();
}

void AlertTransition::paintEvent(QPaintEvent*) {
  if (grab_.isNull()) return;
  QPainter p(this);
  const double s = motion_.scale();
  const QPointF c = QRectF(rect()).center();
  p.translate(c);
  p.scale(s, s);
  p.translate(-c);
  const int alpha = static_cast<int>(std::lround(std::clamp(motion_.opacity(), 0.0, 1.0) * 255));
  LiquidGlassFade::push(p, page_ ? QPointF(page_->pos()) : QPointF(), alpha,
                        [this](QPainter& q) { q.drawPixmap(QPointF(), grab_); });
}

void AlertTransition::shieldPress(QPointF at) {
  // Tested against the card as it is shown now, not where it will rest. A press inside it is
  // swallowed, and its release does nothing.
  pressOutside_ = !shownCardRect().contains(at);
  if (pressOutside_ && scrim_) scrim_->handlePress();
}

void AlertTransition::shieldRelease(QPointF at) {
  const bool outside = pressOutside_ && !shownCardRect().contains(at);
  pressOutside_ = false;
  if (outside && scrim_) scrim_->handleRelease();
}

// A press the page left alone (outside the card) is the barrier's.
void AlertTransition::mousePressEvent(QMouseEvent* e) {
  e->accept();
  pressOutside_ = true;
  if (scrim_) scrim_->handlePress();
}

void AlertTransition::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  if (!pressOutside_) return;
  pressOutside_ = false;
  if (scrim_ && rect().contains(e->position().toPoint())) scrim_->handleRelease();
}

}  // namespace quorvex::ui
