/*
 * Works out how tall a bottom sheet stands and moves it between its stops. Layout stores viewport,
 * keyboard and content size, and stops() derives the rest heights from them afresh on each call.
 * phase_ says how the current height follows from those stops: resting on one, at a spring offset
 * from one, or held at a height plus pull. A drag turns the phase into a hold, its end picks a
 * stop or closes the route, and tick() runs the spring until rest(). Drag, settle and rest steps
 * end in changed(), which notifies listeners and then updates the open flag.
 */
#include "app/ui_toolkit/sheets/sheet_model.h"

#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/ticker.h"

#include <QObject>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace quorvex::ui {

namespace {

constexpr double kEps = 1e-10;
// How far ahead a release projects the sheet's extent, in seconds.
constexpr double kProjection = 0.09899999999999992;

double lerpD(double a, double b, double t) { return a + (b - a) * t; }

}  // namespace

// Computed on first use and kept, with a negative value marking it as not computed yet. This holds
// because ratio_ does not change after construction.
double SheetSpring::damped() const {
  if (damped_ < 0) damped_ = kOmega * std::sqrt(std::max(0.0, 1.0 - ratio_ * ratio_));
  return damped_;
}

double SheetSpring::offset(double t) const {
  // Ratios of 1 and above take the critically damped form, because the oscillating form divides by
  // the damped frequency, which is 0 at ratio 1.
  if (ratio_ >= 1.0) return (x0_ + (v0_ + kOmega * x0_) * t) * std::exp(-kOmega * t);
  const double wd = damped();
  return std::exp(-ratio_ * kOmega * t) *
         (x0_ * std::cos(wd * t) + (v0_ + ratio_ * kOmega * x0_) / wd * std::sin(wd * t));
}

double SheetSpring::dx(double t) const {
  if (ratio_ >= 1.0) return (v0_ - (x0_ * kOmega + v0_) * kOmega * t) * std::exp(-kOmega * t);
  const double wd = damped();
  const double a = ratio_ * kOmega;
  const double b = (v0_ + a * x0_) / wd;
  return std::exp(-a * t) * ((b * wd - a * x0_) * std::cos(wd * t) - (x0_ * wd + a * b) * std::sin(wd * t));
}

// Both limits must hold: a spring crossing its target at speed has almost no offset, and one at a
// turning point has no speed, yet neither is finished.
bool SheetSpring::isDone(double t) const {
  return std::abs(offset(t)) < tolDistance_ && std::abs(dx(t)) < tolVelocity_;
}

std::pair<double, double> sheetLaunch(bool settle, double distance, double velocity) {
  // Without a finite velocity toward the target, the spring starts from rest with critical
  // damping.
  if (distance == 0 || velocity == 0 || (distance > 0) != (velocity > 0) || !std::isfinite(velocity))
    return {1.0, 0.0};
  const double sign = velocity > 0 ? 1.0 : -1.0;
  const double reachable = SheetSpring::kOmega * std::abs(distance);
  const double n = std::abs(velocity) / reachable;
  // A faster settle gets less damping, down to 0.8, and its speed is capped at 0.75 of reachable.
  // For distance 100 and velocity 500, reachable is about 1826 and n about 0.27, so the ratio is
  // about 0.82 and the velocity stays 500.
  if (settle) return {1.0 - 0.2 * std::min(n / 0.3, 1.0), sign * std::min(n, 0.75) * reachable};
  return {1.0, sign * std::min(n, 1.0) * reachable};
}

// Outside -c..c this is the plain maximum. Inside, a parabola joins both ends: 0 at x = -c, c / 4
// at x = 0 and c at x = c. Without a positive c there is nothing to blend over, and the division
// must be avoided.
double sheetSoftMax(double x, double c) {
  if (!(c > 0)) return x >= 0 ? x : 0.0;
  if (x >= c) return x;
  if (x <= -c) return 0.0;
  return (x + c) * (x + c) / (4 * c);
}

CornerRadii floatingSheetRadius(const CornerRadii& display, double t) {
  // Top corners do not depend on t, while bottom corners blend from the screen's own radius. On a
  // square screen at t = 0.5 the top is 28 and the bottom 14.
  auto topOf = [](qreal d) { return d > 0 ? std::min<qreal>(d, 38) : 28; };
  auto bottomOf = [t](qreal d) { return lerpD(std::min<qreal>(d, 38), d > 0 ? 38 : 28, t); };
  return {topOf(display.topLeft), topOf(display.topRight), bottomOf(display.bottomRight),
          bottomOf(display.bottomLeft)};
}

void checkSheetDetents(const std::vector<double>& detents) {
  if (detents.empty()) throw std::invalid_argument("a sheet needs at least one detent");
  double previous = 0;
  for (double d : detents) {
    // The negated comparison also rejects NaN, which would pass a plain d <= 0 || d > 1 test.
    // Equal neighbours are allowed by the next check.
    if (!(d > 0 && d <= 1)) throw std::invalid_argument("sheet detents must lie in (0, 1]");
    if (!(d >= previous)) throw std::invalid_argument("sheet detents must be ascending");
    previous = d;
  }
}

SheetModel::SheetModel(SheetPresentation* route, std::vector<double> detents, bool fitsContent)
    : route_(route), detents_(std::move(detents)), fitsContent_(fitsContent), guard_(std::make_unique<QObject>()) {
  // Must pass before the geometry runs, since that calls front() and back() on the detents without
  // testing for an empty list.
  checkSheetDetents(detents_);
  ticker_ = std::make_unique<Ticker>([this](Duration) { tick(); }, guard_.get());
  if (Listenable* changes = route_ ? route_->presentationChanges() : nullptr)
    liftListener_ = changes->addListener([this] { syncLift(); }, guard_.get());
}

SheetModel::~SheetModel() { dispose(); }

// May be called ahead of the destructor, whose own call then returns at once. Afterwards ticker_
// is null, which is why the ticker's users test it.
void SheetModel::dispose() {
  if (disposed_) return;
  disposed_ = true;
  if (liftListener_ != 0 && route_)
    if (Listenable* changes = route_->presentationChanges()) changes->removeListener(liftListener_);
  liftListener_ = 0;
  ticker_.reset();
  // Pending post-frame updates are guarded by this object.
  guard_.reset();
}

// Highest total height, keyboard included. Without a keyboard it is the tallest detent, limited to
// 10 below the viewport height; a keyboard gradually uses up the gap between the two. With H_ 800
// and a last detent of 0.9 the gap is 70, so top is 720, and a keyboard of 300 raises it to 790.
double SheetModel::top() const {
  const double a = std::max(H_ - 10, 0.0);
  const double gap = a - detents_.back() * H_;
  const double c = std::clamp(gap, 0.0, 120.0);
  return a - sheetSoftMax(gap - K_, c);
}

std::vector<double> SheetModel::stops() const {
  const double t = top();
  std::vector<double> out;
  out.reserve(detents_.size());
  const double first = detents_.front() * H_;
  for (double d : detents_) {
    // Content shorter than the lowest detent still gets that detent's height, so all stops
    // coincide there; otherwise the content height caps the taller stops.
    double h = first > F_ ? first : std::min(d * H_, F_);
    // Empty space below short content absorbs the keyboard before the sheet rises. With a height
    // of 450, content of 250 and a keyboard of 300, slack is 200 and shift is 100, leaving 550 -
    // 300 = 250 above the keyboard. Without slack the shift is the whole keyboard height, as far
    // as top() allows.
    const double slack = h - std::min(F_, h);
    const double shift = sheetSoftMax(K_ - slack, slack / 2);
    h = std::max(std::min(h + shift, t), K_) - K_;
    out.push_back(h);
  }
  return out;
}

double SheetModel::stretchExtent(double topStop) const {
  return std::clamp(std::max(H_ - 10, 0.0) - K_ - topStop, 0.0, 100.0);
}

double SheetModel::heightIn(const std::vector<double>& stops) const {
  switch (phase_.kind) {
    case Phase::resting:
      return stops[phase_.stop];
    case Phase::settling:
      return stops[phase_.stop] + phase_.offset;
    case Phase::holding: {
      const double e = stretchExtent(stops.back());
      // Resistance grows with the pull, so the stretch approaches e without reaching it. With e =
      // 70, a pull of 70 stretches the sheet by about 24.8.
      const double stretch =
          phase_.pull > 0 && e > 0 ? e * (1 - 1 / (0.55 * phase_.pull / e + 1)) : 0.0;
      return std::clamp(phase_.height, stops.front(), stops.back()) + stretch;
    }
  }
  return stops.front();
}

double SheetModel::reach() const {
  const double lo = detents_.front() * H_;
  const double hi = detents_.back() * H_;
  const double h = height();
  // With a single detent, or a viewport of height 0, there is no range to divide by, so the result
  // is all or nothing.
  if (hi - lo >= kEps) {
    const double r = (h - lo) / (hi - lo);
    return std::isnan(r) ? 1.0 : std::clamp(r, 0.0, 1.0);
  }
  return h >= hi - kEps ? 1.0 : 0.0;
}

// Expanding the sheet and raising the keyboard both reduce the float, and a keyboard of 120 or
// more ends it. Halfway between the detents with a keyboard of 60, the value is 0.5 * 0.5 = 0.25.
double SheetModel::floatValue() const { return (1 - reach()) * (1 - std::clamp(K_ / 120, 0.0, 1.0)); }

double SheetModel::ratio() const { return W_ > 0 ? 1 - 16 * floatValue() / W_ : 1.0; }

bool SheetModel::isOpen() const {
  const auto s = stops();
  // A settling sheet counts by the stop it is heading for, so the flag flips when the settle
  // starts, not when it lands.
  const double position = phase_.kind == Phase::holding ? phase_.height : s[phase_.stop];
  return position >= s.back() - kEps;
}

void SheetModel::syncOpen() {
  if (disposed_) return;
  auto& scheduler = FrameScheduler::instance();
  // During the frame's persistent callbacks the change waits until after the frame, so listeners
  // do not run in the middle of layout. isOpen() is read again then, as the state may have moved
  // on.
  if (scheduler.schedulerPhase() != SchedulerPhase::persistentCallbacks) {
    open_.setValue(isOpen());
    return;
  }
  if (openSyncPending_ || open_.value() == isOpen()) return;
  openSyncPending_ = true;
  scheduler.addPostFrameCallback(
      [this](Duration) {
        openSyncPending_ = false;
        if (!disposed_) open_.setValue(isOpen());
      },
      guard_.get());
}

void SheetModel::changed() {
  notifyListeners();
  syncOpen();
}

void SheetModel::stopTicker() {
  if (ticker_ && ticker_->isActive()) ticker_->stop();
  // Forgetting the last frame keeps the idle time out of the next settle's first step.
  lastFrame_.reset();
  settling_.setValue(false);
}

void SheetModel::rest(int index) {
  stopTicker();
  phase_ = Activity{};
  phase_.stop = index;
  changed();
}

void SheetModel::tick() {
  if (phase_.kind != Phase::settling) {
    stopTicker();
    return;
  }
  const Duration now = FrameScheduler::instance().currentFrameTimeStamp();
  // A clock that went back (a replaced frame source) counts as no time.
  const double dt = lastFrame_ ? std::max(0.0, std::chrono::duration<double>(now - *lastFrame_).count()) : 0.0;
  lastFrame_ = now;
  // The spring is rebuilt from the current offset and velocity on each tick, so a stop that moved
  // in between is picked up without a jump. Its target is 0 because the offset is relative to the
  // stop.
  const SheetSpring spring(0, phase_.ratio, phase_.offset, phase_.velocity, 0.5, 10.0);
  if (spring.isDone(dt)) {
    rest(phase_.stop);
    return;
  }
  phase_.offset = spring.offset(dt);
  phase_.velocity = spring.dx(dt);
  changed();
}

// Keeps the sheet at its visible height when its stop moves under it. At height 500, a stop going
// from 450 to 400 turns an offset of 50 into 100, and the launch is worked out again for that
// distance.
void SheetModel::keepSettlingFrom(double oldHeight) {
  if (phase_.kind != Phase::settling) return;
  const auto s = stops();
  const double offset = oldHeight - s[phase_.stop];
  const auto [ratio, velocity] = sheetLaunch(true, -offset, phase_.velocity);
  phase_.offset = offset;
  phase_.velocity = velocity;
  phase_.ratio = ratio;
}

bool SheetModel::refit(double fit) {
  if (fit == F_) return false;
  filledRoom_ = 0;
  // Read before F_ changes, because the stops that give the height depend on F_.
  const double old = height();
  F_ = fit;
  keepSettlingFrom(old);
  return true;
}

void SheetModel::measured(double contentHeight, double room) {
  const bool fills = contentHeight >= room - kEps;
  // Content that fills the room may be taller still, so infinity stands for an unknown height and
  // leaves the stops uncapped. filledRoom_ is set after refit(), which clears it.
  refit(fills ? std::numeric_limits<double>::infinity() : contentHeight);
  if (fills) filledRoom_ = room;
}

void SheetModel::fitContent() {
  double fit;
  // Content at its limit may have been cut off. A known height at or above the limit is kept
  // (limit 450, F_ 600 stays 600), while a smaller one is outdated and becomes infinity.
  if (contentHeight_ >= contentLimit_ - kEps)
    fit = F_ >= contentLimit_ - kEps ? F_ : std::numeric_limits<double>::infinity();
  else
    fit = contentHeight_;
  refit(fit);
}

// Uses the reach alone, where ratio() also lets the keyboard reduce the float. For a limit of 600,
// width 400 and reach 0, s is 0.96 and the result is (24 - 8) / 0.96, about 16.7.
double SheetModel::slackFor(double limit) const {
  const double r = reach();
  const double s = W_ > 0 ? 1 - 16 * (1 - r) / W_ : 1.0;
  if (!(s > 0)) return 0.0;
  return std::max((limit * (1 - s) - 8 * (1 - r)) / s, 0.0);
}

double SheetModel::tallestRoom() const { return std::min(detents_.back() * H_, top() - K_); }

// Requests a measurement when the content's full height is unknown and neither the current limit
// nor the last room it filled covers the tallest room. Remembering the filled room prevents asking
// again for the same answer.
void SheetModel::measureBeforeMoving() {
  if (!fitsContent_ || std::isfinite(F_)) return;
  const double room = tallestRoom();
  if (contentLimit_ < room - kEps && filledRoom_ < room - kEps) pendingMeasure_ = room;
}

double SheetModel::beginLayout(double height, double width, double keyboard) {
  const double previousH = H_;
  H_ = std::isfinite(height) ? std::max(height, 0.0) : 0.0;
  W_ = std::isfinite(width) ? std::max(width, 0.0) : 0.0;
  // A keyboard inset the platform could not measure counts as none.
  K_ = std::isfinite(keyboard) ? std::max(keyboard, 0.0) : 0.0;
  const auto s = stops();
  const double h = heightIn(s);
  // The stop whose full room the content is offered; there is none while the sheet is between
  // stops.
  std::optional<int> anchor;
  if (h >= s.back() - kEps)
    anchor = static_cast<int>(s.size()) - 1;
  else if (phase_.kind == Phase::resting)
    anchor = phase_.stop;
  double requested;
  if (!anchor || !fitsContent_)
    requested = std::max(h, s.front());
  else
    requested = std::max(std::min(detents_[*anchor] * H_, top() - K_), h);
  requestedLimit_ = requested;
  // Content shorter than the last limit keeps it, so a settled sheet does
  // not measure twice; a new viewport height gives it the new room (content
  // measured while the window was still tiny must not stay squeezed).
  if (fitsContent_ && H_ == previousH && contentHeight_ < std::min(requested, contentLimit_) - kEps)
    return contentLimit_;
  contentLimit_ = requested;
  return contentLimit_;
}

// True means the limit changed and content reaching the smaller limit has to be laid out again.
// Shorter content is unaffected by either limit.
bool SheetModel::releaseLimit() {
  if (contentLimit_ == requestedLimit_) return false;
  if (contentHeight_ >= std::min(contentLimit_, requestedLimit_) - kEps) {
    contentLimit_ = requestedLimit_;
    return true;
  }
  return false;
}

void SheetModel::endLayout(const CornerRadii& display) {
  syncLift();
  syncOpen();
  syncCorners(display);
}

void SheetModel::syncLift() {
  if (disposed_ || !route_ || route_->presentationClosing()) return;
  // Until a drag has lowered the route, changes in its presentation cause no lift. At presentation
  // 0.75 with a lowest stop of 450 and no keyboard, the lift is 112.5.
  lift_.setValue(loweredByDrag_ ? (1 - route_->presentationValue()) * (minHeight() + K_) : 0.0);
}

void SheetModel::syncCorners(const CornerRadii& display) {
  if (disposed_ || cornerSyncPending_) return;
  if (floatingSheetRadius(display, floatValue()) == corners_.value()) return;
  cornerSyncPending_ = true;
  FrameScheduler::instance().addPostFrameCallback(
      [this, display](Duration) {
        cornerSyncPending_ = false;
        if (!disposed_) corners_.setValue(floatingSheetRadius(display, floatValue()));
      },
      guard_.get());
}

void SheetModel::stop() {
  if (phase_.kind != Phase::settling) return;
  // hold() does not call changed() itself, so this does.
  hold(false);
  changed();
}

void SheetModel::hold(bool byFinger) {
  if (phase_.kind == Phase::holding && phase_.byFinger == byFinger) return;
  const auto s = stops();
  const double h = heightIn(s);
  stopTicker();
  const double e = stretchExtent(s.back());
  double over = h - s.back();
  double pull = 0;
  if (over > 0 && e > 0) {
    // Inverts the stretch formula in heightIn(), so a sheet caught while overshooting stays where
    // it is. The cap keeps the divisor e - over above 0.
    over = std::min(over, 0.99 * e);
    pull = (e / 0.55) * over / (e - over);
  }
  phase_ = Activity{};
  phase_.kind = Phase::holding;
  phase_.height = std::min(h, s.back());
  phase_.pull = pull;
  phase_.byFinger = byFinger;
  if (byFinger) measureBeforeMoving();
}

double SheetModel::fingerDown() {
  // Frozen for the whole drag, because ratio() changes as the drag expands the sheet.
  dragScale_ = ratio();
  return *dragScale_;
}

double SheetModel::dragBy(double delta, bool stretches) {
  const double s = dragScale_.value_or(ratio());
  const double consumed = dragByModel(stretches, s * delta);
  // The unused part is converted back at the current scale. With delta 10, s 0.96, 6 consumed and
  // a ratio of 1 by now, 3.6 is left over and 6.4 is returned.
  return delta - (s * delta - consumed) / ratio();
}

double SheetModel::dragByModel(bool stretches, double d) {
  if (!route_ || route_->presentationClosing()) return d;
  hold(true);
  const auto s = stops();
  // Stops may have moved since the hold began, for instance through the keyboard.
  phase_.height = std::clamp(phase_.height, s.front(), s.back());
  const double b = s.front() + K_;
  const double p = route_->presentationValue();
  double r = d;
  if (d > 0) {
    // Upward movement first restores the route's presentation, then raises the sheet, then
    // stretches it. With b = 450 and p = 0.9, a d of 60 spends 45 on the presentation and leaves
    // 15 for the height.
    if (p < 1 && b > 0) {
      const double q = std::min(d / b, 1 - p);
      route_->dragPresentation(p + q);
      r = d - q * b;
    }
    const double e = std::min(r, std::max(s.back() - phase_.height, 0.0));
    phase_.height += e;
    r -= e;
    if (stretches && stretchExtent(s.back()) > 0) {
      phase_.pull += r;
      r = 0;
    }
  } else if (d < 0) {
    // Downward movement goes in the opposite order: release the pull, lower to the first stop,
    // then push the route down.
    const double e = std::max(d, -phase_.pull);
    phase_.pull += e;
    r = d - e;
    const double g = std::max(r, std::min(s.front() - phase_.height, 0.0));
    phase_.height += g;
    r -= g;
    if (r < 0 && b > 0) {
      loweredByDrag_ = true;
      route_->dragPresentation(std::max(p + r / b, 0.0));
      r = 0;
    }
  }
  changed();
  return d - r;
}

void SheetModel::dragEnd(double velocity) { dragEndModel(velocity * dragScale_.value_or(ratio())); }

void SheetModel::dragEndModel(double v) {
  // Makes a drag end harmless when no finger holds the sheet, which callers use by sending one
  // regardless.
  if (phase_.kind != Phase::holding || !phase_.byFinger || !route_) return;
  if (route_->presentationClosing()) {
    hold(false);
    return;
  }
  const auto s = stops();
  const double b = s.front() + K_;
  const double p = route_->presentationValue();
  const double a = p >= 1 ? K_ + heightIn(s) : b * p;
  // Picks the candidate nearest to where the velocity would carry the sheet, with 0 meaning
  // closed. From 450, a velocity of -3000 projects to 153 and closes, while -2000 projects to 252
  // and returns to the stop at 450.
  const double projected = a + kProjection * v;
  int best = -1;  // closed
  double bestDistance = std::abs(projected);
  for (int i = 0; i < static_cast<int>(s.size()); ++i) {
    const double distance = std::abs(s[i] + K_ - projected);
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  if (best < 0) {
    closeAt(v, b);
  } else if (p >= 1) {
    settleTo(best, v);
  } else {
    // The sheet was pushed below its lowest stop, so the route springs back and the sheet rests
    // there, even if a higher stop was nearest.
    rest(0);
    route_->restorePresentation(b > 0 ? v / b : 0.0);
  }
}

void SheetModel::closeAt(double v, double b) {
  const auto s = stops();
  // A sheet above its lowest stop also settles down to it while the route closes.
  if (route_->presentationValue() >= 1 && heightIn(s) > s.front() + kEps)
    settleTo(0, 0);
  else
    rest(0);
  route_->closePresentation(b > 0 ? v / b : 0.0);
}

void SheetModel::settleTowards(double direction) {
  const auto s = stops();
  const double h = heightIn(s);
  const int last = static_cast<int>(s.size()) - 1;
  int picked = 0;
  if (direction > 0) {
    picked = last;
    for (int i = 0; i <= last; ++i)
      if (s[i] > h + kEps) {
        picked = i;
        break;
      }
  } else if (direction < 0) {
    picked = 0;
    for (int i = last; i >= 0; --i)
      if (s[i] < h - kEps) {
        picked = i;
        break;
      }
  }
  // Compares heights rather than indexes, since several stops can share one height.
  if (phase_.kind != Phase::holding && s[phase_.stop] == s[picked]) return;
  settleTo(picked, 0);
}

void SheetModel::settleTo(int index, double velocity) {
  const auto s = stops();
  // Taken before phase_ is reset, because heightIn() reads it.
  const double a = heightIn(s) - s[index];
  if (std::abs(a) < 0.5 && std::abs(velocity) < 10) {
    rest(index);
    return;
  }
  const auto [ratio, launched] = sheetLaunch(true, -a, velocity);
  phase_ = Activity{};
  phase_.kind = Phase::settling;
  phase_.stop = index;
  phase_.offset = a;
  phase_.velocity = launched;
  phase_.ratio = ratio;
  measureBeforeMoving();
  settling_.setValue(true);
  if (ticker_ && !ticker_->isActive()) {
    // A ticker already running keeps its clock; a new one counts from the last frame, so its first
    // tick already moves the sheet.
    lastFrame_ = FrameScheduler::instance().lastRawFrameTimestamp();
    ticker_->start();
  }
  changed();
}

double SheetModel::toContent(double delta) const { return delta * dragScale_.value_or(ratio()) / ratio(); }

}  // namespace quorvex::ui
