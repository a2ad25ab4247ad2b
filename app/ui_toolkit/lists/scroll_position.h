// A scroll position in logical pixels with its scroll range, the activity
// that drives it, and the physics that answers for new content dimensions.
#pragma once

#include <optional>

namespace quorvex::ui {

class ScrollPhysics;

// `settling` is an idle that something around the content causes (a sheet
// springing to a stop): the content rests, but is not left alone.
enum class ScrollActivityKind { idle, hold, drag, ballistic, settling };

// A position first given (restored) outside its range is brought back in; NaN goes to the end.
double initialPixelsInRange(double pixels, double minScrollExtent, double maxScrollExtent);

class ScrollPosition {
 public:
  explicit ScrollPosition(const ScrollPhysics* physics = nullptr, std::optional<double> initialPixels = std::nullopt);
  virtual ~ScrollPosition();
  ScrollPosition(const ScrollPosition&) = delete;
  ScrollPosition& operator=(const ScrollPosition&) = delete;

  double pixels() const { return pixels_; }
  bool hasPixels() const { return hasPixels_; }
  double minScrollExtent() const { return min_; }
  double maxScrollExtent() const { return max_; }
  bool hasContentDimensions() const { return hasDimensions_; }
  double viewportDimension() const { return viewport_; }
  bool outOfRange() const { return pixels_ < min_ || pixels_ > max_; }
  ScrollActivityKind activity() const { return activity_; }
  void setActivity(ScrollActivityKind kind) { activity_ = beginActivity(kind); }
  bool isIdle() const { return activity_ == ScrollActivityKind::idle || activity_ == ScrollActivityKind::settling; }
  const ScrollPhysics* physics() const { return physics_; }
  void setPhysics(const ScrollPhysics* physics) { physics_ = physics; }

  // Takes over where `other` stands: pixels, range and viewport (a view
  // that changes its kind of position keeps its place).
  void absorb(const ScrollPosition& other);
  // Moves the pixels without notifying: the layout already shows the new place.
  void correctBy(double delta);
  // Sets the pixels directly (jump, drag update); non-finite values are ignored.
  void setPixels(double pixels);
  void applyViewportDimension(double dimension) { viewport_ = dimension; }
  // Answers whether the layout may stand; false when the position moved and
  // the viewport must lay out again.
  bool applyContentDimensions(double minScrollExtent, double maxScrollExtent);
  bool isScrolling() const { return activity_ == ScrollActivityKind::drag || activity_ == ScrollActivityKind::ballistic; }

  // A user's drag or wheel over the view may be shared with what lies
  // around the content (a sheet that grows first); the position says what
  // the content itself follows. The defaults pass everything on.
  // `reversed`: the view's axis runs against its scroll direction.
  virtual void userDragBegan(bool reversed) { (void)reversed; }
  // A finger move (positive down) in, the move the content follows out.
  virtual double userDragUpdated(double primaryDelta) { return primaryDelta; }
  // The release velocity (positive down) in, the content's fling out.
  virtual double userDragEnded(double primaryVelocity) { return primaryVelocity; }
  // A wheel scroll by `delta` pixels of the view: true when it was taken
  // (or dropped) and the content does not scroll by it.
  virtual bool takesPointerScroll(double delta, bool reversed) {
    (void)delta;
    (void)reversed;
    return false;
  }
  // The view's axis runs against its scroll direction (told by the view).
  virtual void setAxisReversed(bool reversed) { (void)reversed; }

 protected:
  // The activity that begins when `kind` is asked for; the default is `kind`.
  virtual ScrollActivityKind beginActivity(ScrollActivityKind kind) { return kind; }
  // The pixels to start from when the viewport went from `oldViewport` to
  // `newViewport` (before the physics adjust them); the default keeps them.
  virtual double correctedPixels(double oldViewport, double newViewport) const {
    (void)oldViewport;
    (void)newViewport;
    return pixels_;
  }

 public:

 private:
  const ScrollPhysics* physics_;
  double pixels_ = 0;
  bool hasPixels_ = false;
  double min_ = 0, max_ = 0;
  bool hasDimensions_ = false;
  double viewport_ = 0;
  double dimensionsViewport_ = 0;
  ScrollActivityKind activity_ = ScrollActivityKind::idle;
};

// The scroll position of a sheet's content (the sheet's scroll controller
// hands these out). While the toolkit's scrollbar thumb is dragged the flag is set,
// so that the drag scrubs the content and cannot move the sheet.
class ScrubbableScrollPosition : public ScrollPosition {
 public:
  using ScrollPosition::ScrollPosition;
  bool scrubbing() const { return scrubbing_; }
  void setScrubbing(bool scrubbing) { scrubbing_ = scrubbing; }

 private:
  bool scrubbing_ = false;
};

}  // namespace quorvex::ui
