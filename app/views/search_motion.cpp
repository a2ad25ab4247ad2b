/*
 * Computes each frame of the bar search from a move and the time elapsed in it. nextSearchMove
 * takes the frame on screen as the start of the next move and hands its spring the growth and
 * speed reached, so growth carries on smoothly when a move is reversed halfway. openingFrame and
 * closingFrame run the other channels over fixed windows of time. SearchMotion drives a controller
 * whose value is the elapsed time itself, and frame() turns that time into a frame on demand.
 */
#include "app/views/search_motion.h"

#include "app/ui_toolkit/navigator/page_transition.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvex::views {

namespace {

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// How far `t` is through [a, b], held at 0 before and at 1 after: 0.05 in [0, 0.10] gives 0.5.
// Needs b > a, since it divides by the length.
double progress(double t, double a, double b) { return clamp01((t - a) / (b - a)); }

const ui::Curve& easeOut() {
  static const ui::CurvePtr c = ui::Curves::easeOut();
  return *c;
}
const ui::Curve& easeInOut() {
  static const ui::CurvePtr c = ui::Curves::easeInOut();
  return *c;
}

enum class Ease { linear, out, inOut };

double eased(Ease e, double u) {
  switch (e) {
    case Ease::out: return easeOut().transform(u);
    case Ease::inOut: return easeInOut().transform(u);
    case Ease::linear: break;
  }
  return u;
}

// From the start value s to v over [a, b].
double ramp(double s, double v, double a, double b, double t, Ease e = Ease::linear) {
  // Holds `s` until `a` and `v` from `b` on, so a channel interrupted halfway leaves from the
  // value it had.
  return s + (v - s) * eased(e, progress(t, a, b));
}
// The value reached so far taken down to 0 over [c, d].
double thenToZero(double value, double c, double d, double t, Ease e = Ease::inOut) {
  // Scales the value instead of ramping from a fixed peak, so the fall can begin even if the rise
  // before it was cut short.
  return value * (1 - eased(e, progress(t, c, d)));
}

// The toolkit's droplet spring from 0 to 1 at rest.
double droplet(double t) {
  static const ui::SpringSimulation sim(ui::dropletSpring(), 0, 1, 0);
  return sim.x(std::max(0.0, t));
}

// The clock of one move: position t at time t, done with the move.
class SearchClock : public ui::Simulation {
 public:
  explicit SearchClock(SearchMove move) : ui::Simulation(ui::Tolerance{0.001, 0.001, 0.001}), move_(std::move(move)) {}
  // Passes time through unchanged at speed 1, so the controller's value can be read as the move's
  // clock.
  double x(double time) const override { return time; }
  double dx(double) const override { return 1; }
  bool isDone(double time) const override { return searchMoveDone(move_, time); }

 private:
  // A copy, so the clock goes on judging its own move after SearchMotion has replaced `move_`.
  SearchMove move_;
};

SearchFrame openingFrame(const SearchMove& m, double t) {
  const SearchFrame& s = m.start;
  SearchFrame f;
  f.growth = searchGrowthAt(m, t);
  f.originMorph = ramp(s.originMorph, 1, 0, 0.08, t, Ease::out);
  f.overBar = ramp(s.overBar, 1, 0, 0.05, t);
  f.title = ramp(s.title, 0, 0, 0.08, t);
  f.actions = ramp(s.actions, 0, 0.02, 0.08, t);
  f.sideItems = ramp(s.sideItems, 1, 0.08, 0.20, t);
  f.field = ramp(s.field, 1, 0.07, 0.22, t);
  f.searchButton = ramp(s.searchButton, 0, 0, 0.03, t);
  f.actionSwell = ramp(s.actionSwell, 0, 0, 0.10, t);
  f.leading = ramp(s.leading, 0, 0, 0.02, t);
  f.dropletPull = ramp(s.dropletPull, 0, 0, 0.08, t);
  // The lift rises to 1 by 0.12, stays there until 0.16 and is gone at 0.29, which is the
  // opening's last window and the value in searchMoveEnd.
  f.lift = thenToZero(ramp(s.lift, 1, 0.02, 0.12, t, Ease::out), 0.16, 0.29, t);
  f.lead = ramp(s.lead, 0, 0.02, 0.08, t);
  f.fieldGlyph = ramp(s.fieldGlyph, 0, 0, 0.03, t);
  f.fieldLift = ramp(s.fieldLift, 0, 0, 0.10, t);
  f.shift = ramp(s.shift, 0, 0, 0.05, t);
  f.buttonScale = ramp(s.buttonScale, 1, 0, 0.05, t);
  f.sideScale = ramp(s.sideScale, 1, 0, 0.05, t);
  return f;
}

SearchFrame closingFrame(const SearchMove& m, double t) {
  const SearchFrame& s = m.start;
  const SearchReturn k = m.kind;
  SearchFrame f;
  f.growth = searchGrowthAt(m, t);
  f.originMorph = ramp(s.originMorph, 0, 0.17, 0.33, t, Ease::inOut);
  switch (k) {
    case SearchReturn::morph: f.overBar = ramp(s.overBar, 0, 0.62, 0.70, t); break;
    case SearchReturn::droplet: f.overBar = ramp(s.overBar, 0, 0.02, 0.12, t); break;
    case SearchReturn::group:
    case SearchReturn::pinch: f.overBar = ramp(s.overBar, 0, 0.19, 0.29, t); break;
  }
  f.title = ramp(s.title, 1, 0.08, 0.19, t);
  f.actions = ramp(s.actions, 1, 0.18, 0.26, t);
  // For these two returns the side items fade at once, by 0.03, while `sideScale` below shrinks
  // their boxes to nothing by 0.05.
  const bool lone = k == SearchReturn::droplet || k == SearchReturn::pinch;
  f.sideItems = lone ? ramp(s.sideItems, 0, 0, 0.03, t) : ramp(s.sideItems, 0, 0.11, 0.20, t);
  f.field = ramp(s.field, 0, 0, 0.04, t);
  switch (k) {
    case SearchReturn::group: f.searchButton = ramp(s.searchButton, 1, 0.30, 0.46, t); break;
    case SearchReturn::morph: f.searchButton = ramp(s.searchButton, 1, 0, 0.02, t); break;
    case SearchReturn::droplet: f.searchButton = ramp(s.searchButton, 1, 0.30, 0.50, t); break;
    case SearchReturn::pinch: f.searchButton = ramp(s.searchButton, 1, 0.14, 0.30, t); break;
  }
  switch (k) {
    case SearchReturn::group:
      f.actionSwell = thenToZero(ramp(s.actionSwell, 1, 0.27, 0.36, t, Ease::out), 0.36, 0.55, t);
      break;
    case SearchReturn::morph:
      // The pulse peaks where its argument is 1, at t = 0.25 + 0.26 = 0.51, adding a swell of 0.8
      // there.
      f.actionSwell = ramp(s.actionSwell, 0, 0, 0.10, t) + 0.8 * searchPulse((t - 0.25) / 0.26, 18);
      break;
    case SearchReturn::droplet:
    case SearchReturn::pinch: f.actionSwell = ramp(s.actionSwell, 0, 0, 0.10, t); break;
  }
  f.leading = ramp(s.leading, 1, 0.16, 0.19, t);
  // The pull is complete at 0.08, holds until 0.40 and is let go within 0.01.
  f.dropletPull = thenToZero(ramp(s.dropletPull, 1, 0, 0.08, t), 0.40, 0.41, t, Ease::linear);
  if (k == SearchReturn::group || k == SearchReturn::pinch) {
    f.lift = thenToZero(ramp(s.lift, 1, 0.06, 0.16, t, Ease::out), 0.21, 0.32, t);
  } else {
    f.lift = ramp(s.lift, 0, 0, 0.10, t);
  }
  switch (k) {
    // Reads a channel set earlier in this function, as `fieldLift` does with `actionSwell`; those
    // assignments must stay above their readers.
    case SearchReturn::group: f.lead = f.actions; break;
    case SearchReturn::morph: f.lead = ramp(s.lead, 1, 0.61, 0.62, t); break;
    case SearchReturn::droplet:
    case SearchReturn::pinch: f.lead = ramp(s.lead, 1, 0, 0.02, t); break;
  }
  f.fieldGlyph = k == SearchReturn::morph ? ramp(s.fieldGlyph, 1, 0.33, 0.45, t) : ramp(s.fieldGlyph, 0, 0, 0.03, t);
  f.fieldLift = k == SearchReturn::morph ? f.actionSwell : ramp(s.fieldLift, 0, 0, 0.10, t);
  switch (k) {
    case SearchReturn::group:
    case SearchReturn::morph:
      f.shift = ramp(s.shift, 0, 0, 0.05, t);
      f.buttonScale = ramp(s.buttonScale, 1, 0, 0.05, t);
      f.sideScale = ramp(s.sideScale, 1, 0, 0.05, t);
      break;
    case SearchReturn::droplet:
      // Worked out from the clock rather than from the start frame: the shift is 0.25 at time 0,
      // where spring and pulse are both 0, and settles at 0.
      f.shift = 0.25 * (1 - droplet(t) - 0.71 * searchPulse(t / 0.19, 5.7));
      // Stays at a quarter size until 0.31, then springs to full size.
      f.buttonScale = 0.25 + 0.75 * droplet(std::max(0.0, t - 0.31));
      f.sideScale = ramp(s.sideScale, 0, 0, 0.05, t);
      break;
    case SearchReturn::pinch:
      f.shift = 0.46 * (1 - droplet(t));
      f.buttonScale = droplet(t);
      f.sideScale = ramp(s.sideScale, 0, 0, 0.05, t);
      break;
  }
  return f;
}

}  // namespace

SearchFrame SearchFrame::open() {
  SearchFrame f;
  f.growth = 1;
  f.originMorph = 1;
  f.overBar = 1;
  f.title = 0;
  f.actions = 0;
  f.sideItems = 1;
  f.field = 1;
  f.searchButton = 0;
  f.leading = 0;
  f.lead = 0;
  return f;
}

std::array<double, SearchFrame::kChannels> SearchFrame::channels() const {
  return {growth, originMorph, overBar, title,      actions,   sideItems, field, searchButton, actionSwell,
          leading, dropletPull, lift,   lead,       fieldGlyph, fieldLift, shift, buttonScale, sideScale};
}

const ui::SpringDescription& searchSpring() {
  static const auto s = ui::SpringDescription::withDampingRatio(1, 390, 0.75);
  return s;
}
const ui::SpringDescription& searchCloseSpring() {
  static const auto s = ui::SpringDescription::withDampingRatio(1, 600, 0.75);
  return s;
}
const ui::SpringDescription& searchMorphSpring() {
  static const auto s = ui::SpringDescription::withDampingRatio(1, 241, 0.77);
  return s;
}
const ui::CurvePtr& searchCurve() {
  static const ui::CurvePtr c = std::make_shared<ui::SpringCurve>(searchSpring(), 0.45);
  return c;
}

// Rises from 0 to exactly 1 at u = 1 and dies away after it; a larger `k` makes the bump narrower.
// With k = 18 it is about 0.03 at u = 0.5. The negated test also turns a NaN into 0.
double searchPulse(double u, double k) {
  if (!(u > 0)) return 0;
  return std::pow(u, k) * std::exp(k * (1 - u));
}

double searchGrowthAt(const SearchMove& m, double t) {
  // No spring means the state was jumped to: growth is simply at its end.
  if (!m.growthSpring) return m.opening ? 1 : 0;
  return m.growthSpring->x(std::max(0.0, t - m.delay));
}

double searchGrowthVelocityAt(const SearchMove& m, double t) {
  // During the delay growth stands still, so a move interrupted there passes on no speed.
  if (!m.growthSpring || t < m.delay) return 0;
  return m.growthSpring->dx(t - m.delay);
}

bool searchGrowthSettledAt(const SearchMove& m, double t) {
  if (!m.growthSpring) return true;
  return m.growthSpring->isDone(std::max(0.0, t - m.delay));
}

// The shortest time a move runs, covering the fixed windows of its kind; a spring that settles
// later prolongs it through searchMoveDone.
double searchMoveEnd(const SearchMove& m) {
  if (m.opening) return 0.29;
  switch (m.kind) {
    case SearchReturn::group: return 0.55;
    case SearchReturn::morph: return 0.75;
    case SearchReturn::droplet: return 0.80;
    case SearchReturn::pinch: return 0.70;
  }
  return 0.55;
}

bool searchMoveDone(const SearchMove& m, double t) { return t >= searchMoveEnd(m) && searchGrowthSettledAt(m, t); }

SearchFrame searchFrameAt(const SearchMove& m, double t) {
  if (!std::isfinite(t) || t < 0) t = 0;
  // After a jump the frame is the end frame at any time.
  if (!m.growthSpring) return m.start;
  return m.opening ? openingFrame(m, t) : closingFrame(m, t);
}

// `t0` is read on the clock of `current`; the new move counts from 0 again. Its start frame,
// growth and speed must all be sampled at this same moment to fit together.
SearchMove nextSearchMove(const SearchMove& current, double t0, bool opening, SearchReturn kind) {
  SearchMove next;
  next.opening = opening;
  next.kind = kind;
  next.start = searchFrameAt(current, t0);
  const ui::SpringDescription* spring = &searchSpring();
  if (!opening) {
    switch (kind) {
      case SearchReturn::group:
      case SearchReturn::pinch: spring = &searchCloseSpring(); break;
      case SearchReturn::morph: spring = &searchMorphSpring(); break;
      case SearchReturn::droplet: spring = &ui::dropletSpring(); break;
    }
  }
  next.growthSpring = std::make_shared<ui::SpringSimulation>(*spring, searchGrowthAt(current, t0), opening ? 1.0 : 0.0,
                                                             searchGrowthVelocityAt(current, t0), ui::Tolerance{},
                                                             /*snapToEnd=*/true);
  // The delay is for a move that starts with growth at rest. One that interrupts moving growth
  // gets none, as holding it still would show as a hitch. Morph and droplet returns keep the
  // default delay in either case.
  if (searchGrowthSettledAt(current, t0)) {
    if (opening) next.delay = 0.05;
    else if (kind == SearchReturn::group || kind == SearchReturn::pinch) next.delay = 0.04;
  }
  return next;
}

// Leaves `growthSpring` unset, which is what marks a jump: searchFrameAt then answers `start` for
// any time, and growth counts as settled.
SearchMove searchJump(bool opening) {
  SearchMove m;
  m.opening = opening;
  m.kind = SearchReturn::group;
  m.start = opening ? SearchFrame::open() : SearchFrame::closed();
  return m;
}

SearchAppearance blurredIn(double x) {
  SearchAppearance a;
  a.opacity = clamp01(x);
  // At x = 0.5 the opacity is 0.5 and the blur 3. A spring value above 1 would make the blur
  // negative, so it is held at 0.
  const double sigma = 6 * (1 - x);
  a.blurSigma = sigma > 0 ? sigma : 0;
  return a;
}

QRectF liftedRect(const QRectF& rect, double x) {
  const double longest = std::max(rect.width(), rect.height());
  if (!(longest > 0) || x == 0) return rect;
  // The longest side gains at most 16 at full lift, and small boxes at most a quarter: 300 by 40
  // becomes 316 by about 42.1, while 40 by 40 becomes 50 by 50.
  const double k = 1 + x * std::min(0.25, 16 / longest);
  const QPointF c = rect.center();
  const QSizeF s(rect.width() * k, rect.height() * k);
  return QRectF(c.x() - s.width() / 2, c.y() - s.height() / 2, s.width(), s.height());
}

// ---- SearchMotion ------------------------------------------------------------------

SearchMotion::SearchMotion(QObject* owner)
    : controller_(owner, ui::AnimationController::Options{0.0, ui::Duration{0}, std::nullopt, 0.0,
                                                          std::numeric_limits<double>::max()}),
      move_(searchJump(false)) {}

SearchMotion::~SearchMotion() = default;

void SearchMotion::moveTo(bool opening, SearchReturn kind) {
  // The old move and the controller's value are read before animateWith restarts the clock; later,
  // the time would no longer belong to the old move.
  move_ = nextSearchMove(move_, controller_.value(), opening, kind);
  ++generation_;
  controller_.animateWith(std::make_shared<SearchClock>(move_));
}

void SearchMotion::jumpTo(bool opening) {
  move_ = searchJump(opening);
  // Two moves can both be asked for at time 0, so time alone would not tell frame() that its
  // cached frame is stale.
  ++generation_;
  controller_.stop();
  controller_.setValue(0);
}

// Recomputes when the move or the time has changed. The reference points at the cache, so a later
// call may overwrite what it shows; copy the frame to keep it.
const SearchFrame& SearchMotion::frame() const {
  const double t = controller_.value();
  if (!cachedAt_ || cachedAt_->first != generation_ || cachedAt_->second != t) {
    cached_ = searchFrameAt(move_, t);
    cachedAt_ = std::make_pair(generation_, t);
    ++computations_;
  }
  return cached_;
}

}  // namespace quorvex::views
