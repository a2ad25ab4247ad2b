// The motion alert dialogs and form sheets share: the route's animation read
// through a critically damped spring (flipped when a close starts from
// rest), a scrim that fades in under a glass veil, and a fade with a scale
// from 1.2 to 1 that stops changing once the route starts to close.
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/curves.h"
#include "app/ui_toolkit/view.h"

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quorvex::ui {

class AnimationProxy;
class LiquidGlassFade;
class LiquidGlassVeil;
class Route;

constexpr Duration kAlertTransitionDuration = std::chrono::milliseconds(404);

// A spring of perceptual duration 275 ms, bounce 0, followed over 404 ms.
const CurvePtr& alertSpring();
// 1.2 at a curved value of 0, 1 at 1 (a spring overshoot goes a little below).
double alertScaleOf(double curved);
// The scrim colour at a curved value: `color` with its alpha scaled by it.
QColor alertScrimColorAt(const QColor& color, double curved);

// One route's view of its animation. The curve is chosen when a run starts
// from rest and kept until it ends, so a close that begins mid-opening
// carries on from where it is.
class AlertMotion {
 public:
  explicit AlertMotion(AnimationProxy& animation);
  ~AlertMotion();
  AlertMotion(const AlertMotion&) = delete;
  AlertMotion& operator=(const AlertMotion&) = delete;

  AnimationProxy& animation() const { return animation_; }
  // The curved value; may pass 1 on the spring.
  double value() const;
  double opacity() const;
  double scale() const;
  // Set while the route closes: the scale it had when the close began.
  std::optional<double> frozenScale() const { return frozen_; }
  // Not at rest fully shown: the content is painted, not live.
  bool moving() const;

 private:
  void handleStatus(AnimationStatus status);
  AnimationProxy& animation_;
  int statusListener_ = 0;
  std::optional<AnimationStatus> direction_;
  std::optional<double> frozen_;
};

// The barrier of an alert route. Dismissible: labelled and a tap closes
// the route; otherwise it has no label and swallows presses.
class AlertScrim : public View {
 public:
  AlertScrim(QWidget* parent, Route* route, const AlertMotion& motion, QColor color, bool dismissible,
             std::optional<QString> label, std::function<void()> onDismiss);
  bool dismissible() const { return dismissible_; }
  QColor color() const { return color_; }
  // The colour it paints now.
  QColor colorNow() const;
  // A press and release that reached the barrier (or passed the dialog).
  void handlePress();
  void handleRelease();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void layoutChildren() override;

 private:
  QPointer<Route> route_;
  const AlertMotion& motion_;
  QColor color_;
  bool dismissible_;
  std::function<void()> onDismiss_;
  bool pressed_ = false;
  LiquidGlassVeil* veil_ = nullptr;
};

// Fades and scales its page about the centre on every tick. While moving
// it takes every press (a press outside the page's card goes to the
// scrim); once a close starts the page is painted from one grab.
class AlertTransition : public View {
 public:
  AlertTransition(QWidget* parent, const AlertMotion& motion, QWidget* page, AlertScrim* scrim);
  QWidget* page() const { return page_; }
  // The glass-aware fade the page sits in.
  LiquidGlassFade* fade() const { return fade_; }
  bool inputBlocked() const { return shield_ && shield_->isVisible(); }
  bool paintsGrab() const { return !grab_.isNull(); }
  // Where the card is drawn now (its rect scaled about the page centre),
  // in this widget's coordinates; the whole rect when there is no card.
  QRectF shownCardRect() const;
  void tick();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  friend class AlertShield;
  void shieldPress(QPointF at);
  void shieldRelease(QPointF at);
  const AlertMotion& motion_;
  QPointer<QWidget> page_;
  QPointer<AlertScrim> scrim_;
  std::unique_ptr<AnimationController> opacity_;
  LiquidGlassFade* fade_ = nullptr;
  QWidget* shield_ = nullptr;
  QPixmap grab_;
  bool pressOutside_ = false;
};

}  // namespace quorvex::ui
