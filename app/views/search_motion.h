// The bar search's choreography: one clock whose value is the time since
// the current move began, and a frame of eighteen channels computed from
// that time and the frame that was on screen when the move began, so a move
// reversed half-way never jumps. The growth of the field follows a spring;
// every other channel a short ramp on a fixed window. The frame is a plain
// function of (move, t) that tests call directly.
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/curves.h"
#include "app/ui_toolkit/simulation.h"

#include <QRectF>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace quorvex::views {

struct SearchFrame {
  double growth = 0;
  double originMorph = 0;
  double overBar = 0;
  double title = 1;
  double actions = 1;
  double sideItems = 0;
  double field = 0;
  double searchButton = 1;
  double actionSwell = 0;
  double leading = 1;
  double dropletPull = 0;
  double lift = 0;
  double lead = 1;
  double fieldGlyph = 0;
  double fieldLift = 0;
  double shift = 0;
  double buttonScale = 1;
  double sideScale = 1;

  static constexpr std::size_t kChannels = 18;
  static SearchFrame closed() { return {}; }
  static SearchFrame open();
  // The channels in declaration order.
  std::array<double, kChannels> channels() const;
  bool operator==(const SearchFrame&) const = default;
};

// Where a closing search goes back to: a two-button group (or nowhere
// known), a lone button on a window bar, a lone button on a compact bar
// without a leading button, or with one.
enum class SearchReturn { group, morph, droplet, pinch };

struct SearchMove {
  bool opening = false;
  SearchReturn kind = SearchReturn::group;
  SearchFrame start;
  // Absent after a jump: the growth is then at its end.
  std::shared_ptr<const ui::SpringSimulation> growthSpring;
  double delay = 0;
};

// Springs of the growth (mass, stiffness, damping).
const ui::SpringDescription& searchSpring();       // 1, 390, ratio 0.75
const ui::SpringDescription& searchCloseSpring();  // 1, 600, ratio 0.75
const ui::SpringDescription& searchMorphSpring();  // 1, 241, ratio 0.77
// The docked search's 450 ms tween: the search spring as a curve over 0.45 s.
const ui::CurvePtr& searchCurve();

// u^k e^(k(1 - u)) for u > 0, else 0; 1 at u = 1.
double searchPulse(double u, double k);

double searchGrowthAt(const SearchMove& move, double t);
double searchGrowthVelocityAt(const SearchMove& move, double t);
bool searchGrowthSettledAt(const SearchMove& move, double t);
// The ramps' end (0.29 s open; 0.55, 0.75, 0.80, 0.70 s by kind closing).
double searchMoveEnd(const SearchMove& move);
bool searchMoveDone(const SearchMove& move, double t);
SearchFrame searchFrameAt(const SearchMove& move, double t);

// The move that starts at t0 of `current` toward a direction: it starts at
// the frame on screen, its spring at the current growth and speed, and
// waits 0.05 s (open) or 0.04 s (group, pinch close) only after a settled
// move.
SearchMove nextSearchMove(const SearchMove& current, double t0, bool opening, SearchReturn kind);
// At its end frame at once.
SearchMove searchJump(bool opening);

// The appearance x of a view: opacity x over a blur of sigma 6(1 - x); the
// blur applies only while its sigma is above 0.
struct SearchAppearance {
  double opacity = 1;
  double blurSigma = 0;
};
SearchAppearance blurredIn(double x);
// `rect` scaled about its centre by 1 + x min(0.25, 16 / its longest side).
QRectF liftedRect(const QRectF& rect, double x);

// The clock of the bar search. Its controller's value is the time in
// seconds since the current move began; `frame` is computed at most once
// per value.
class SearchMotion {
 public:
  explicit SearchMotion(QObject* owner);
  ~SearchMotion();
  SearchMotion(const SearchMotion&) = delete;
  SearchMotion& operator=(const SearchMotion&) = delete;

  void moveTo(bool opening, SearchReturn kind);
  void jumpTo(bool opening);
  const SearchFrame& frame() const;
  const SearchMove& move() const { return move_; }
  double time() const { return controller_.value(); }
  bool isAnimating() const { return controller_.isAnimating(); }
  ui::AnimationController& controller() { return controller_; }
  // Every tick (listeners) and the rest at the end of a move (status).
  int addListener(std::function<void()> fn, QObject* guard) { return controller_.addListener(std::move(fn), guard); }
  int addStatusListener(std::function<void(ui::AnimationStatus)> fn, QObject* guard) {
    return controller_.addStatusListener(std::move(fn), guard);
  }
  // How often the frame was computed rather than taken from the cache.
  int frameComputations() const { return computations_; }

 private:
  ui::AnimationController controller_;
  SearchMove move_;
  int generation_ = 0;
  mutable std::optional<std::pair<int, double>> cachedAt_;
  mutable SearchFrame cached_;
  mutable int computations_ = 0;
};

}  // namespace quorvex::views
