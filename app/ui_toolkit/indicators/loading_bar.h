// LoadingBar: the 3 px strip a top bar shows while a page is busy. It grows
// in over 240 ms, runs two segments across its width, shrinks away over
// 200 ms when the work is done and then takes no space (and, placed in a
// parent, is hidden). Pointers pass through it.
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/color.h"
#include "app/ui_toolkit/view.h"

#include <QRectF>

#include <array>
#include <vector>

class QPainter;

namespace quorvex::ui {

inline constexpr double kLoadingBarHeight = 3;

// A segment as fractions of the width; either end may lie outside 0..1.
struct LoadingSegment {
  double start = 0;
  double end = 0;
};
// The two segments at loop phase `v` (0..1 over 1800 ms).
std::array<LoadingSegment, 2> loadingSegments(double v);
// The segment's rectangle in a strip `width` wide and `height` high: both
// ends clamped to the strip; empty when the end is not right of the start.
QRectF loadingSegmentRect(LoadingSegment segment, double width, double height);

// One frame of the strip at height value `g` and loop phase `v`.
struct LoadingBarFrame {
  bool draws = false;
  double height = 0;  // drawn height, 3 × g
  QRectF track;
  Color trackColor;
  std::vector<QRectF> segments;  // drawn with corner radius height / 2
  Color segmentColor;
  bool pulse = false;  // animations disabled: `track` again in `segmentColor`
};
LoadingBarFrame loadingBarFrame(double g, double v, double width, Color color, bool reduced);
void paintLoadingBar(QPainter& painter, const LoadingBarFrame& frame);

class LoadingBar : public View {
 public:
  explicit LoadingBar(bool active = false, QWidget* parent = nullptr);
  ~LoadingBar() override;

  void setActive(bool active);
  bool active() const { return active_; }

  double presence() const { return presence_.value(); }
  // The eased height value: ease-out cubic while showing, ease-in-out while
  // hiding; a turn half-way keeps the curve it started with, so it has no jump.
  double heightValue() const;
  double loopPhase() const { return loop_.value(); }
  bool isLooping() const { return loop_.isAnimating(); }
  // Inactive and fully hidden: the bar takes no space.
  bool isGone() const { return !active_ && presence_.isDismissed(); }
  bool reducedMotion() const { return reduced_; }
  LoadingBarFrame frame() const;

  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void dependenciesChanged() override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void handlePresence(AnimationStatus status);
  void refresh();
  void syncShown();

  bool active_;
  bool reduced_ = false;
  Color color_;
  AnimationController presence_;
  AnimationController loop_;
  // The direction whose curve is in use until the presence settles.
  std::optional<AnimationStatus> curveDirection_;
  bool hiddenWhileGone_ = false;
};

}  // namespace quorvex::ui
