// Scrolling inside a bottom sheet: drag by drag the finger moves either the
// sheet or its content. An upward drag over unscrolled content grows the
// sheet until it is open and then scrolls; a downward drag that starts at
// the content's top pulls the sheet down; one that starts scrolled only
// scrolls. While the scrollbar thumb is dragged (scrubbing) the sheet
// never moves.
#pragma once

#include "app/ui_toolkit/lists/scroll_position.h"

namespace quorvex::ui {

class SheetModel;

class SheetScrollPosition : public ScrubbableScrollPosition {
 public:
  // The initial offset may be the largest double ("at the end"): it is
  // brought into the extents before any arithmetic.
  SheetScrollPosition(SheetModel* model, const ScrollPhysics* physics, double initialOffset, bool reversed = false);
  SheetModel* model() const { return model_; }
  bool reversed() const { return reversed_; }
  // Not scrolled away from the content's start (false before the extents
  // are known).
  bool contentScrolled() const;
  // A wheel or trackpad scroll of `delta`: true when the sheet took it (or
  // it was ignored), false when the content scrolls by it.
  bool pointerScroll(double delta);

 private:
  SheetModel* model_;
  bool reversed_;
};

// One drag over the content.
class SheetContentDrag {
 public:
  explicit SheetContentDrag(SheetScrollPosition& position);
  // `primaryDelta` is the finger's move (positive down); returns the delta
  // the content scrolls by (0 when the sheet took it all).
  double update(double primaryDelta);
  // `primaryVelocity` positive down; returns the content's fling velocity.
  double end(double primaryVelocity);
  void cancel();
  bool drivingSheet() const { return driving_; }

 private:
  SheetScrollPosition& position_;
  bool startedAtTop_;
  bool driving_ = false;
};

// The pixels to keep when the content's viewport changes: for reversed
// content the offset follows the viewport's growth (clamped to the
// extents); otherwise it stays for the physics to adjust.
double sheetContentCorrection(bool reversed, double oldViewport, double newViewport, double pixels,
                              double minScrollExtent, double maxScrollExtent);

}  // namespace quorvex::ui
