// The state behind one bottom sheet: the heights it may rest at (its
// stops), whether it rests, is held by a finger or settles on a spring, how
// far it is expanded (reach) and how much it floats, and the two-pass
// measuring of content that the sheet fits. Plain C++ on the frame clock;
// the route's presentation is reached through SheetPresentation.
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/app_shape.h"

#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QObject;

namespace quorvex::ui {

// The sheet's four outward facts (settling, open, lift and corners) are
// plain value notifiers.
template <typename T>
using SheetValue = ValueNotifier<T>;

// What the model reads and drives of the route around it.
class SheetPresentation {
 public:
  virtual ~SheetPresentation() = default;
  // 0 gone .. 1 fully presented.
  virtual double presentationValue() const = 0;
  // The route's animation runs in reverse (the route is closing).
  virtual bool presentationClosing() const = 0;
  // Sets the presentation and returns it.
  virtual double dragPresentation(double value) = 0;
  // Springs back to 1 with `velocity` in presentation units per second.
  virtual void restorePresentation(double velocity) = 0;
  // Restores, stores the close velocity and asks the route to dismiss.
  virtual void closePresentation(double velocity) = 0;
  // Value changes of the presentation (null when it has none to offer).
  virtual Listenable* presentationChanges() { return nullptr; }
};

// The sheet's settling spring: one dimension, unit mass, fixed stiffness.
class SheetSpring {
 public:
  static constexpr double kOmega = 18.257418583505537;  // sqrt(1000 / 3)
  SheetSpring(double target, double ratio, double offset, double velocity, double distanceTolerance,
              double velocityTolerance)
      : target_(target), ratio_(ratio), x0_(offset), v0_(velocity), tolDistance_(distanceTolerance),
        tolVelocity_(velocityTolerance) {}
  double offset(double t) const;
  double x(double t) const { return isDone(t) ? target_ : target_ + offset(t); }
  double dx(double t) const;
  bool isDone(double t) const;

 private:
  double damped() const;
  double target_, ratio_, x0_, v0_, tolDistance_, tolVelocity_;
  mutable double damped_ = -1;
};

// Damping ratio and start velocity of a spring launched with `velocity`
// toward a target `distance` away; a velocity away from it is dropped.
// `settle` is the sheet's settle, otherwise the route's presentation.
std::pair<double, double> sheetLaunch(bool settle, double distance, double velocity);

// Smooth maximum of x and 0 over a blend of width c (joins with matching slope).
double sheetSoftMax(double x, double c);

// Corner radii of a sheet floating by `t` (0 expanded .. 1 fully floating)
// on a screen with the corner radii `display` (zero for a square screen).
CornerRadii floatingSheetRadius(const CornerRadii& display, double t);

// Throws std::invalid_argument unless the detents are non-empty, ascending
// and each in (0, 1].
void checkSheetDetents(const std::vector<double>& detents);

class SheetModel : public Listenable {
 public:
  enum class Phase { resting, settling, holding };

  // Throws std::invalid_argument for bad detents (see checkSheetDetents).
  SheetModel(SheetPresentation* route, std::vector<double> detents, bool fitsContent);
  ~SheetModel();
  SheetModel(const SheetModel&) = delete;
  SheetModel& operator=(const SheetModel&) = delete;

  const std::vector<double>& detents() const { return detents_; }
  bool fitsContent() const { return fitsContent_; }

  // Stop heights above the keyboard inset, one per detent.
  std::vector<double> stops() const;
  double top() const;
  double minHeight() const { return stops().front(); }
  double height() const { return heightIn(stops()); }
  double reach() const;
  double floatValue() const;
  bool isOpen() const;
  // Drag scale of a floating sheet: finger pixels to sheet pixels.
  double ratio() const;
  double stretchExtent(double topStop) const;

  Phase phase() const { return phase_.kind; }
  int phaseStop() const { return phase_.stop; }
  double settleVelocity() const { return phase_.velocity; }
  double settleRatio() const { return phase_.ratio; }
  double holdPull() const { return phase_.pull; }
  bool loweredByDrag() const { return loweredByDrag_; }

  SheetValue<bool>& settling() { return settling_; }
  SheetValue<bool>& open() { return open_; }
  SheetValue<double>& lift() { return lift_; }
  SheetValue<CornerRadii>& corners() { return corners_; }

  double viewportHeight() const { return H_; }
  double viewportWidth() const { return W_; }
  double keyboard() const { return K_; }
  double fitHeight() const { return F_; }
  std::optional<double> pendingMeasure() const { return pendingMeasure_; }
  void clearPendingMeasure() { pendingMeasure_.reset(); }
  double contentLimit() const { return contentLimit_; }
  double requestedLimit() const { return requestedLimit_; }
  double contentHeight() const { return contentHeight_; }
  void setContentHeight(double h) { contentHeight_ = h; }
  // The content box laid out for this model (an opaque handle).
  const void* contentNode() const { return contentNode_; }
  void attachContent(const void* node) { contentNode_ = node; }
  void releaseContent(const void* node) {
    if (contentNode_ == node) contentNode_ = nullptr;
  }

  // Layout: stores the viewport and returns the content limit.
  double beginLayout(double height, double width, double keyboard);
  double slackFor(double limit) const;
  bool releaseLimit();
  void fitContent();
  void measured(double contentHeight, double room);
  void endLayout(const CornerRadii& display);

  // Gestures (deltas and velocities in finger pixels, positive upward).
  double fingerDown();
  double dragBy(double delta, bool stretches = false);
  void dragEnd(double velocity);
  void settleTowards(double direction);
  double toContent(double delta) const;
  // Freezes a settle where it is (the route starts to close).
  void stop();
  // Follows the route's presentation (lift while dragged down).
  void syncLift();
  void dispose();

  // Holding at a given height and pull (a finger landed there).
  void hold(bool byFinger);
  void settleTo(int index, double velocity);

 private:
  struct Activity {
    Phase kind = Phase::resting;
    int stop = 0;
    double offset = 0, velocity = 0, ratio = 1;
    double height = 0, pull = 0;
    bool byFinger = false;
  };
  double heightIn(const std::vector<double>& stops) const;
  double dragByModel(bool stretches, double d);
  void dragEndModel(double v);
  void closeAt(double v, double b);
  void rest(int index);
  void changed();
  void syncOpen();
  void syncCorners(const CornerRadii& display);
  void stopTicker();
  void tick();
  void keepSettlingFrom(double oldHeight);
  bool refit(double fit);
  double tallestRoom() const;
  void measureBeforeMoving();

  SheetPresentation* route_;
  std::vector<double> detents_;
  bool fitsContent_;
  std::unique_ptr<QObject> guard_;
  std::unique_ptr<Ticker> ticker_;
  std::optional<Duration> lastFrame_;
  bool disposed_ = false;
  bool openSyncPending_ = false;
  SheetValue<bool> settling_{false};
  SheetValue<bool> open_{false};
  SheetValue<double> lift_{0.0};
  bool loweredByDrag_ = false;
  double H_ = 0, W_ = 0, K_ = 0;
  SheetValue<CornerRadii> corners_{};
  bool cornerSyncPending_ = false;
  double F_ = std::numeric_limits<double>::infinity();
  double filledRoom_ = 0;
  std::optional<double> pendingMeasure_;
  double requestedLimit_ = 0;
  double contentLimit_ = 0;
  double contentHeight_ = 0;
  const void* contentNode_ = nullptr;
  Activity phase_;
  std::optional<double> dragScale_;
  int liftListener_ = 0;
};

}  // namespace quorvex::ui
