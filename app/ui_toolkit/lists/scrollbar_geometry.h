// The toolkit scrollbar's geometry, colour and scrub maths as plain functions.
#pragma once

#include "app/ui_toolkit/color.h"

#include <optional>
#include <string>

namespace quorvex::ui {

struct ScrollbarStyle {
  static constexpr double kMinThumbLength = 48;
  static constexpr int kFadeMs = 250;
  static constexpr int kTimeToFadeMs = 1200;
  static constexpr int kEmphasisMs = 120;
  static constexpr double kCrossAxisMargin = 2;
  static constexpr int kPillHideMs = 500;
  static constexpr int kPillFadeMs = 150;
  static constexpr double kPillBottomSpare = 8;
};

// 1 off touch platforms; on touch every 48 px sideways halves it, down to 1/8.
double scrubRateFor(double sidewaysDistance, bool touchPlatform);

// Thickness 6 → 10 with the eased emphasis t.
double scrollbarThickness(double emphasis);
// The alpha of the on-surface thumb colour, times the presence value.
double scrollbarThumbAlpha(double emphasis, bool dark, double presence);

struct ThumbInsets {
  double top = 0, bottom = 0;
};

// The thumb's length on a track of `trackExtent` (at least 48, at most the track).
double thumbLength(double viewportExtent, double maxScrollExtent, double minScrollExtent, double trackExtent);

// The thumb on a bar of height H whose track is inset by `insets`: its top
// and centre along the bar, its length (at least 48, at most the track) and
// how far it can travel. Reversed axes (up, left) run the fraction backwards.
struct ThumbGeometry {
  double top = 0, length = 0, centre = 0, travel = 0;
};
ThumbGeometry thumbGeometry(double pixels, double minScrollExtent, double maxScrollExtent, double viewportExtent,
                            ThumbInsets insets, double height, bool reversed = false);
// Centre of the thumb along the bar for the position, within a bar of height H.
double thumbCenter(double pixels, double minScrollExtent, double maxScrollExtent, double viewportExtent,
                   ThumbInsets insets, double height, bool reversed = false);
// The scroll offset that puts the thumb's top at `thumbTop` on the track.
double pixelsForThumbTop(double thumbTop, double minScrollExtent, double maxScrollExtent, double viewportExtent,
                         ThumbInsets insets, double height, bool reversed = false);

// Vertical centre of the hint pill: by the thumb, kept 8 px above the bottom inset.
double hintPillCenter(double thumbCentre, double pillHeight, double height, double bottomInset);
// "0.25×" for a rate below 1, else empty.
std::string scrubRateText(double rate);

// A thumb drag: sideways distance slows the scrub; a fine scrub never flings.
class ThumbScrub {
 public:
  explicit ThumbScrub(bool touchPlatform) : touch_(touchPlatform) {}
  void begin(double x, double y);
  // The adjusted along-bar position the thumb follows.
  double update(double x, double y);
  // The release velocity: 0 after a fine scrub.
  double end(double velocity);
  bool active() const { return active_; }
  double rate() const { return rate_; }
  double adjusted() const { return adjustedY_; }

 private:
  bool touch_;
  bool active_ = false;
  double startX_ = 0, lastY_ = 0, adjustedY_ = 0, rate_ = 1;
};

}  // namespace quorvex::ui
