// ActivityIndicator: a spinner without a fraction. The small look is a ring
// with a chasing arc (buttons, cells, status items); the large one a relay
// of three shapes jumping in turn (loading panes). Every spinner of a look
// turns in step: its phase comes from one process-wide stopwatch. With
// animations disabled, motion becomes a slow opacity pulse.
#pragma once

#include "app/ui_toolkit/color.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/ticker.h"
#include "app/ui_toolkit/view.h"

#include <QPointF>
#include <QPolygonF>
#include <QRectF>

#include <array>
#include <optional>

class QPainter;

namespace quorvex::ui {

inline constexpr Duration kSmallActivityLoop = std::chrono::milliseconds(3200);
inline constexpr Duration kLargeActivityLoop = std::chrono::milliseconds(1200);

// The stopwatch shared by every activity indicator, on the frame clock's
// time; it starts at its first use (and again when the clock is replaced).
Duration activityClockElapsed();
// The same stopwatch read at frame time stamp `timeStamp`.
Duration activityClockAt(Duration timeStamp);
// (elapsed mod loop) / loop.
double alignedPhase(Duration elapsed, Duration loop);

// Ring geometry of a small spinner in a square of side `side`.
struct ArcGeometry {
  double strokeWidth = 0;
  double radius = 0;
  QPointF centre;
  bool draws = false;  // false for a side of 0, NaN or infinity
};
ArcGeometry arcGeometry(double side);

// The chasing arc at loop phase `t`, in radians clockwise from 3 o'clock.
struct ArcSweep {
  double start = 0;
  double sweep = 0;
};
ArcSweep arcSweep(double t);
// With animations disabled: the full ring's alpha factor, 0.3..0.8.
double arcPulse(double t);

// The three relay outlines (circle, scalloped circle, squircle) of radius
// about 1 around the origin, 96 points each; made once per process.
const std::array<QPolygonF, 3>& relayOutlines();

// Phase of shape `i` when the relay's loop is at `c`.
double relayPhase(double c, int i);
// Jump height in relay units at shape phase `phi`.
double relayJumpHeight(double phi);
// With animations disabled: the shape's opacity factor.
double relayPulse(double phi);

// The large look's grow-in over its first 240 ms: 1 once `done`; sets
// `done` when 240 ms of loop have passed since `start`.
double riseValue(double progress, double start, Duration loop, bool& done);

struct RelayShape {
  double phase = 0;
  double height = 0;   // jump, relay units
  double opacity = 1;  // factor on the colour's alpha (fade included)
  QRectF bar;          // ground bar, relay units
  QPointF centre;      // shape centre, relay units
};
// One frame of the relay in a box of side `side` (relay units are 160 to
// the side, origin at the box centre, y down).
struct RelayFrame {
  bool draws = false;
  double scale = 0;  // pixels per unit, growing in with the appearance
  double fade = 0;
  double barOpacity = 0;
  std::array<RelayShape, 3> shapes;
};
RelayFrame relayFrame(double side, double progress, double appearance, bool reduced);

void paintArc(QPainter& painter, QRectF box, double t, Color color, bool reduced);
void paintRelay(QPainter& painter, QRectF box, const RelayFrame& frame, Color color);

class ActivityIndicator : public View {
 public:
  explicit ActivityIndicator(bool large = false, QWidget* parent = nullptr);
  ~ActivityIndicator() override;

  bool large() const { return large_; }
  // Null: the ambient icon size, else 24. Unused by the large look.
  void setSize(std::optional<double> size);
  // Null: the scheme's primary.
  void setColor(std::optional<Color> color);

  // The square's side: the small size, or 0.8 × the illustration side.
  double side() const;
  Duration loop() const { return large_ ? kLargeActivityLoop : kSmallActivityLoop; }
  double progress() const { return progress_; }
  // The grow-in of the large look over its first 240 ms on screen (0 until
  // it first shows); 1 for the small look.
  double rise() const { return riseDone_ ? 1.0 : rise_; }
  // The smaller of the rise and the enclosing presence.
  double appearance() const;
  bool reducedMotion() const { return reduced_; }
  Color color() const { return color_; }

  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void dependenciesChanged() override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void tick();
  void refresh();
  void watchWindow();

  bool large_;
  std::optional<double> size_;
  std::optional<Color> colorInput_;
  Color color_;
  bool reduced_ = false;
  double progress_ = 0;
  double riseStart_ = 0;
  double rise_ = 1;
  bool riseDone_ = true;
  bool riseStarted_ = false;
  QPointer<QWidget> watchedWindow_;
  Ticker ticker_;
};

}  // namespace quorvex::ui
