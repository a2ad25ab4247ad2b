// Bar items that stay put while their pages slide: each item of a bar (an
// action, the title, the foot, the home dock) is tied to the card route
// that holds it. While routes move it is lifted out of the page into an
// overlay at its resting place and fades (actions also scale) in or out by
// a spring; when nothing moves it returns into the page. An action that
// stands where the outgoing page had one takes that one over, swapping
// glyphs with a short pulse when they differ.
#pragma once

#include <QImage>

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/view.h"

#include <QPixmap>
#include <QPointer>
#include <QTransform>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quorvex::ui {

class GlyphIcon;
class LayerEffect;

enum class PresenceKind { item, title, foot, held };

// How an item of `kind` reads its route's record (none: no card route).
// `held` is the covering route's animation value for a held item, if any.
BarItems presenceNow(PresenceKind kind, const std::optional<BarItems>& record, std::optional<double> held);
// The pulse's scales (x, y) at t in 0…1 of its 900 ms.
std::pair<double, double> pulseAt(double t);
// The scale of an item at a presence: 1.2 − 0.2 × presence when it scales.
double presenceScale(double presence, bool scales);
// Whether two at-rest rectangles are one slot: both corners < 0.5 px apart.
bool sameSlot(const QRectF& a, const QRectF& b);

// What a swap shows of the glyph it turns away from.
struct PreviousGlyph {
  QPixmap picture;
  const void* identity = nullptr;
};

// Wraps the glyph of a bar item; the take-over swaps glyphs here.
// The blur of a glyph that is `x` present: sigma 10 × (1 − x), none at 1.
double blurSigmaFor(double x);
// `source` blurred by a Gaussian of `sigma` device pixels (three box passes),
// grown by ceil(3 sigma) on every side so that the spread is kept; the
// source's centre stays the centre.
QImage gaussianBlurred(const QImage& source, double sigma);
// Where an image of logical `size`, blurred by `sigma` logical pixels on a
// device of `ratio` and drawn at `scale` about `centre`, lands: its box grown
// by the blur's padding (ceil(3 sigma) device pixels) on every side.
QRectF blurredGlyphRect(QPointF centre, QSizeF size, double sigma, double ratio, double scale);

class BarItemGlyph : public View {
 public:
  explicit BarItemGlyph(QWidget* glyph, QWidget* parent = nullptr);
  ~BarItemGlyph() override;
  QWidget* glyph() const { return glyph_; }
  // The swap amount the current glyph shows (1 without a swap).
  double swapAmount() const;
  bool swapping() const;
  // The blur sigma of the glyph and of the swapped-out one: only with glass
  // on at the ultra quality, while a glyph arrives, leaves or swaps.
  double glyphBlur() const;
  double previousBlur() const;
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
  void dependenciesChanged() override;

 private:
  friend class BarItemPresence;
  class BlurSpill;
  void attach();
  void sync();
  // The blurred glyphs reach past this box and past the bar item's: a view
  // beside the item, in the item's parent, paints them.
  void syncSpill();
  // Where the spill goes (the item's parent), and how this view's
  // coordinates map into it with the item's own layer (its scale and fade).
  QWidget* spillHost() const;
  QTransform toSpillHost(QWidget* host, qreal* opacity) const;
  void paintGlyphs(QPainter& painter) const;
  QRectF glyphsRect() const;
  QPointer<QWidget> glyph_;
  QPointer<class BarItemPresence> presence_;
  int listener_ = 0;
  int presenceListener_ = 0;
  bool ultra_ = false;
  bool grabbing_ = false;
  QImage sharp_;  // the glyph unblurred, while a blurred copy is shown
  // Another view may replace (and so delete) the widget's effect.
  QPointer<LayerEffect> effect_;
  QPointer<BlurSpill> spill_;
};

class BarItemPresence : public View {
 public:
  static constexpr Duration kPulse = std::chrono::milliseconds(900);

  BarItemPresence(PresenceKind kind, QWidget* child, QWidget* parent = nullptr);
  ~BarItemPresence() override;

  // The filled notifier of the nearest bar item above `context`, or null.
  static ValueNotifier<bool>* filledOf(QWidget* context);
  // Every live state, in the order they came.
  static std::vector<BarItemPresence*> live();

  PresenceKind kind() const { return kind_; }
  QWidget* child() const { return child_; }
  PageRoute* route() const { return route_; }
  AnimationController& presence() { return presence_; }
  AnimationController& swap() { return swap_; }
  AnimationController& pulse() { return pulse_; }
  const AnimationController& presence() const { return presence_; }
  std::optional<double> presenceTarget() const { return target_; }
  ValueNotifier<bool>& filled() { return filled_; }
  const std::optional<PreviousGlyph>& previousGlyph() const { return previous_; }
  BarItems now() const;
  bool lifted() const { return rest_.has_value(); }
  std::optional<QRectF> rest() const { return rest_; }
  int takeOvers() const { return takeOvers_; }

  // The item's rectangle in `ancestor` (global coordinates when null) with
  // every page transition at rest; none when it cannot be measured.
  std::optional<QRectF> restIn(const QWidget* ancestor) const;

  // Pairing and take-over.
  bool arriving() const;
  bool leaving() const;
  bool sharesSlotWith(const BarItemPresence& other) const;
  void takeOver(BarItemPresence& other);
  // The single BarItemGlyph below the item, or null for none or several.
  BarItemGlyph* glyph() const;
  static bool sameGlyph(const QWidget* a, const QWidget* b);
  // Runs the pairing of this frame now (tests); it normally runs after it.
  static void pairNow();

  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  friend class BarItemGlyph;
  void dependencyChanged();
  void handleMotion();
  void settle(double x);
  void finishMotion();
  bool lifts() const;
  void updateLift();
  void lift();
  void land();
  void applyPresence();
  void placeChild();
  void endSwap();
  void handOver();
  void scheduleRemeasure();
  static void schedulePairing();
  QWidget* overlay() const;

  PresenceKind kind_;
  QPointer<QWidget> child_;
  AnimationController presence_;
  AnimationController swap_;
  AnimationController pulse_;
  QPointer<PageRoute> route_;
  int barItemsListener_ = 0;
  int heldListener_ = 0;
  int animationListener_ = 0;
  std::optional<double> target_;
  bool tracking_ = false;
  bool routed_ = false;
  std::optional<PreviousGlyph> previous_;
  ValueNotifier<bool> filled_{true};
  std::optional<QRectF> rest_;
  QSizeF restSize_;
  double placedScale_ = 1.0;
  bool rootOverlay_ = false;
  bool liftScheduled_ = false;
  bool remeasureScheduled_ = false;
  int takeOvers_ = 0;
  // Another view may replace (and so delete) the widget's effect.
  QPointer<LayerEffect> effect_;
};

}  // namespace quorvex::ui
