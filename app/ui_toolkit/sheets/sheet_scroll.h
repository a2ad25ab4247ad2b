// Scrolling inside a bottom sheet: drag by drag the finger moves either the
// sheet or its content. An upward drag over unscrolled content grows the
// sheet until it is open and then scrolls; a downward drag that starts at
// the content's top pulls the sheet down; one that starts scrolled only
// scrolls. While the scrollbar thumb is dragged (scrubbing) the sheet
// never moves.
#pragma once

#include "app/ui_toolkit/lists/scroll_position.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "app/ui_toolkit/scope.h"

#include <functional>
#include <memory>
#include <optional>

namespace quorvex::ui {

class SheetModel;
class SheetContentDrag;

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

  // The scroll view's drags and wheels come through here.
  void userDragBegan(bool reversed) override;
  double userDragUpdated(double primaryDelta) override;
  double userDragEnded(double primaryVelocity) override;
  bool takesPointerScroll(double delta, bool reversed) override;
  void setAxisReversed(bool reversed) override { reversed_ = reversed; }
  bool dragging() const { return drag_ != nullptr; }

 protected:
  // An idle begun while the sheet settles is a settling one.
  ScrollActivityKind beginActivity(ScrollActivityKind kind) override;
  // Reversed content keeps its place as its viewport grows or shrinks.
  double correctedPixels(double oldViewport, double newViewport) const override;

 private:
  void followSettling();
  SheetModel* model_;
  bool reversed_;
  std::unique_ptr<SheetContentDrag> drag_;
  // Drops the listener on the model's settling value when the position goes.
  std::unique_ptr<QObject> guard_;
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

// Hands the scroll views it is attached to positions bound to the sheet's
// model, and the sheet's open flag to their scrollbars.
class SheetScrollController : public ScrollController {
 public:
  SheetScrollController(SheetModel* model, double initialScrollOffset);
  ~SheetScrollController() override;
  SheetModel* model() const { return model_; }
  double initialScrollOffset() const { return initialScrollOffset_; }
  std::unique_ptr<ScrollPosition> createScrollPosition(const ScrollPhysics* physics,
                                                       std::optional<double> initialPixels) const override;
  std::shared_ptr<SheetOpenNotifier> sheetOpenNotifier() const override { return open_; }

 private:
  SheetModel* model_;
  double initialScrollOffset_;
  std::shared_ptr<SheetOpenNotifier> open_;
  int openListener_ = 0;
};

// Makes a scroll controller bound to the sheet around (nested pages of a
// sheet get one each, all driving the same sheet).
using SheetScrollFactory = std::function<std::unique_ptr<SheetScrollController>(double initialScrollOffset)>;
struct SheetScroll {
  SheetScrollFactory create;
};
using SheetScrollScope = Scope<SheetScroll>;
// The factory of the sheet around `context`; none outside a bottom sheet.
SheetScrollFactory sheetScrollFactoryOf(QWidget* context);

// The first scroll view under `root` that has no controller of its own
// (breadth first: the outermost list is the sheet's).
ScrollView* primaryScrollViewIn(QWidget* root);

// The pixels to keep when the content's viewport changes: for reversed
// content the offset follows the viewport's growth (clamped to the
// extents); otherwise it stays for the physics to adjust.
double sheetContentCorrection(bool reversed, double oldViewport, double newViewport, double pixels,
                              double minScrollExtent, double maxScrollExtent);

}  // namespace quorvex::ui
