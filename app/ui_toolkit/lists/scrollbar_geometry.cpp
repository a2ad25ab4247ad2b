/*
 * Turns scroll metrics into the thumb's size, place and alpha, and thumb positions back into
 * scroll offsets. One model does the layout: the forward calls read the thumb from it, and the
 * inverse call borrows its travel, so drawing and dragging agree. The only state is in the drag
 * object, which expects a begin, then updates, then an end; its rate comes from the same sideways
 * rule that the free function applies.
 */
#include "app/ui_toolkit/lists/scrollbar_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quorvex::ui {

double scrubRateFor(double c, bool touchPlatform) {
  if (!touchPlatform) return 1.0;
  static constexpr double kRates[] = {1.0, 0.5, 0.25, 0.125};
  // A non-finite distance gets the slowest rate. The clamp comes before the cast because an
  // out-of-range double has no defined int value. 100 px either way gives step 2, so 0.25.
  const double step = std::isfinite(c) ? std::floor(std::abs(c) / 48.0) : 3.0;
  return kRates[static_cast<int>(std::clamp(step, 0.0, 3.0))];
}

double scrollbarThickness(double emphasis) { return 6.0 + 4.0 * std::clamp(emphasis, 0.0, 1.0); }

double scrollbarThumbAlpha(double emphasis, bool dark, double presence) {
  const double t = std::clamp(emphasis, 0.0, 1.0);
  const double from = dark ? 0.35 : 0.25, to = dark ? 0.65 : 0.5;
  return (from + (to - from) * t) * std::clamp(presence, 0.0, 1.0);
}

double thumbLength(double viewportExtent, double maxScrollExtent, double minScrollExtent, double trackExtent) {
  const double content = maxScrollExtent - minScrollExtent + viewportExtent;
  const double fraction = content > 0 ? std::clamp(viewportExtent / content, 0.0, 1.0) : 1.0;
  // The track limit is applied last and beats the minimum: a 30 px track gets a 30 px thumb, not
  // 48.
  return std::min(std::max(fraction * trackExtent, ScrollbarStyle::kMinThumbLength), std::max(trackExtent, 0.0));
}

ThumbGeometry thumbGeometry(double pixels, double minScrollExtent, double maxScrollExtent, double viewportExtent,
                            ThumbInsets insets, double height, bool reversed) {
  const double range = maxScrollExtent - minScrollExtent;
  double fraction = range > 0 ? std::clamp((pixels - minScrollExtent) / range, 0.0, 1.0) : 0.0;
  // NaN passes through std::clamp unchanged, so it has to be caught here.
  if (!std::isfinite(fraction)) fraction = 0;
  const double vertical = insets.top + insets.bottom;
  const double content = maxScrollExtent + viewportExtent - vertical;
  const double thumbFraction = content > 0 ? std::clamp((viewportExtent - vertical) / content, 0.0, 1.0) : 1.0;
  const double track = std::max(height - vertical, 0.0);
  const double thumb = std::min(std::max(thumbFraction * track, ScrollbarStyle::kMinThumbLength), track);
  if (reversed) fraction = 1 - fraction;
  ThumbGeometry g;
  g.length = thumb;
  g.travel = track - thumb;
  // With offsets 0 to 1500, a viewport and height of 500 and no insets, the thumb is 125 and the
  // travel 375; at 750 the top is 187.5 and the centre 250.
  g.top = insets.top + fraction * g.travel;
  g.centre = g.top + thumb / 2;
  return g;
}

double thumbCenter(double pixels, double minScrollExtent, double maxScrollExtent, double viewportExtent,
                   ThumbInsets insets, double height, bool reversed) {
  return thumbGeometry(pixels, minScrollExtent, maxScrollExtent, viewportExtent, insets, height, reversed).centre;
}

double pixelsForThumbTop(double thumbTop, double minScrollExtent, double maxScrollExtent, double viewportExtent,
                         ThumbInsets insets, double height, bool reversed) {
  // Travel depends on neither position nor direction, so the minimum offset serves as the
  // position.
  const ThumbGeometry g = thumbGeometry(minScrollExtent, minScrollExtent, maxScrollExtent, viewportExtent, insets, height);
  // A thumb that fills its track has no travel to divide by.
  if (!(g.travel > 0) || !std::isfinite(thumbTop)) return minScrollExtent;
  double fraction = std::clamp((thumbTop - insets.top) / g.travel, 0.0, 1.0);
  if (reversed) fraction = 1 - fraction;
  return minScrollExtent + fraction * (maxScrollExtent - minScrollExtent);
}

double hintPillCenter(double thumbCentre, double pillHeight, double height, double bottomInset) {
  const double half = pillHeight / 2;
  const double room = std::max(height - bottomInset - ScrollbarStyle::kPillBottomSpare, 0.0);
  // The upper bound never drops below half, since std::clamp needs ordered bounds; a pill taller
  // than the room stays at half its height.
  return std::clamp(thumbCentre, half, std::max(half, room - half));
}

std::string scrubRateText(double rate) {
  if (!(rate < 1)) return {};
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g\u00d7", rate);
  return buffer;
}

void ThumbScrub::begin(double x, double y) {
  active_ = true;
  startX_ = x;
  lastY_ = adjustedY_ = y;
  rate_ = 1;
}

double ThumbScrub::update(double x, double y) {
  if (!active_) return y;
  rate_ = scrubRateFor(x - startX_, touch_);
  // The rate scales this move alone, so changing it never makes the thumb jump: from 100, 10 px at
  // full rate and 20 px at half rate end at 120.
  adjustedY_ += (y - lastY_) * rate_;
  lastY_ = y;
  return adjustedY_;
}

double ThumbScrub::end(double velocity) {
  // Saved before the reset, because the rate of the last update decides whether the release may
  // fling.
  const double rate = rate_;
  active_ = false;
  rate_ = 1;
  return rate < 1 ? 0.0 : velocity;
}

}  // namespace quorvex::ui
