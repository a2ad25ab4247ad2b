// The toolkit's own scroll view: a plain widget over a ListViewport whose
// rows are real child widgets, placed after each layout, with the toolkit's
// scrollbar painted on top. Drags come through the gesture binding (every
// pointer kind the scroll behaviour in force allows), wheels from Qt.
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/lists/list_viewport.h"
#include "app/ui_toolkit/lists/scroll_behavior.h"
#include "app/ui_toolkit/lists/scroll_physics.h"
#include "app/ui_toolkit/lists/scrollbar_geometry.h"
#include "app/ui_toolkit/lists/super_sliver_list.h"
#include "app/ui_toolkit/velocity_tracker.h"
#include "app/ui_toolkit/view.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvex::ui {

class ScrollView;
class ScrollbarOverlay;
class ScrollbarHintPill;
class SliverPadding;

// How far the first row of a downward list must start below the list's own
// top so that a floating bar `barHeight` high over the host leaves it clear:
// the content top (the inset content under that bar starts at, never less
// than the bar) less where the list stands in the host. 0 when no bar
// covers the list.
double barClearance(std::optional<double> barHeight, double contentTop, double topInHost);

// A snap sheet's "fully open" flag, which the toolkit scrollbar watches so
// that it stays hidden until the sheet is open. The sheet's model owns one
// and hands it out through its scroll controller.
class SheetOpenNotifier : public Listenable {
 public:
  explicit SheetOpenNotifier(bool open = false) : open_(open) {}
  bool isOpen() const { return open_; }
  void setOpen(bool open) {
    if (open == open_) return;
    open_ = open;
    notifyListeners();
  }

 private:
  bool open_;
};

// Connects code to the scroll views it is attached to. Listeners hear of
// every change of the position's pixels or range, and of views attaching
// and detaching.
class ScrollController : public Listenable {
 public:
  virtual ~ScrollController();
  std::size_t positionCount() const { return views_.size() + positions_.size(); }
  // The only position (null unless exactly one view or position is attached).
  ScrollPosition* position() const;
  // The only view (null unless exactly one is attached).
  ScrollView* view() const;
  void jumpTo(double offset);

  // The position a view attaching to this controller scrolls with; a
  // sheet's controller makes a ScrubbableScrollPosition.
  virtual std::unique_ptr<ScrollPosition> createScrollPosition(const ScrollPhysics* physics,
                                                               std::optional<double> initialPixels) const;
  // The open flag of the snap sheet this controller scrolls (none outside
  // a sheet).
  virtual std::shared_ptr<SheetOpenNotifier> sheetOpenNotifier() const { return nullptr; }

  // A scrollable that is no ScrollView (a viewport scrolling on two axes)
  // attaches the position of one axis; it tells its moves through
  // positionChanged() and detaches before the position goes.
  void attachPosition(ScrollPosition* position);
  void detachPosition(ScrollPosition* position);
  void positionChanged() { notifyListeners(); }

 private:
  friend class ScrollView;
  void changed() { notifyListeners(); }
  std::vector<ScrollView*> views_;
  std::vector<ScrollPosition*> positions_;
};

class ListController {
 public:
  bool isAttached() const { return manager_ != nullptr; }
  // `stride` 2: items and gaps alternate, item i is child 2i.
  void attach(ExtentManager* manager, std::size_t stride = 1) {
    manager_ = manager;
    stride_ = stride;
  }
  void detach(const ExtentManager* manager) {
    if (manager_ == manager) manager_ = nullptr;
  }
  // Shows item index centred, built or not; does nothing unless attached and
  // the scroll controller has exactly one position.
  void jumpToItem(std::size_t index, ScrollController& controller);

 private:
  ExtentManager* manager_ = nullptr;
  std::size_t stride_ = 1;
};

class ScrollView : public View {
 public:
  static constexpr double kWheelStep = 100;  // px per wheel notch
  // Shrink-wrapping without a bound along the axis lays out this much at most.
  static constexpr double kUnboundedShrinkWrapExtent = 1e7;

  explicit ScrollView(QWidget* parent = nullptr);
  ~ScrollView() override;

  ScrollPosition& position() { return *position_; }
  const ScrollPosition& position() const { return *position_; }
  ListViewport& viewport() { return viewport_; }
  const ListViewport& viewport() const { return viewport_; }
  ScrollController* controller() const { return controller_; }
  // A controller may make its own kind of position: the view then scrolls
  // with a new one, standing where the old one stood.
  void setController(ScrollController* controller);
  void setPhysics(const ScrollPhysics* physics);
  // The same, kept alive by the view (a physics made by applyTo).
  void setPhysics(std::shared_ptr<const ScrollPhysics> physics);
  void setSlivers(std::vector<Sliver*> slivers);
  void setAxisDirection(AxisDirection direction);
  AxisDirection axisDirection() const { return axisDirection_; }
  bool isVertical() const { return axisIsVertical(axisDirection_); }
  // A shrink-wrapping view measures to its content along the axis (up to
  // what it is allowed), laying out its slivers to find out.
  void setShrinkWrap(bool shrinkWrap);
  bool shrinkWrap() const { return shrinkWrap_; }
  void setCacheExtent(double extent);
  double mainAxisExtent() const { return isVertical() ? height() : width(); }
  double crossAxisExtent() const { return isVertical() ? width() : height(); }

  void jumpTo(double pixels);
  void scrollBy(double delta);
  // Lays out now (and ends the layout pass after the current event).
  void relayout();
  // Whether the view is laying its slivers out (their builders are running).
  bool layingOut() const { return layingOut_ > 0; }
  int liveRowCount() const { return liveRows_; }
  ScrollbarOverlay* scrollbar() const { return bar_; }
  // Whether the scroll behaviour in force gives this view its own bar.
  bool showsOwnScrollbar() const;

  // A floating hint next to the thumb while it is dragged: the text for the
  // scroll fraction 0…1 (empty: no pill), with the scrub rate below 1.
  using ScrubHint = std::function<QString(double fraction)>;
  void setScrubHint(ScrubHint hint);
  ScrollbarHintPill* hintPill() const;

  // Runs the physics' ballistic simulation from a release velocity (scroll
  // pixels per second); none when the physics has none.
  void goBallistic(double velocity);
  // Also ends an animated run (animateTo), which then runs its `done`.
  void stopBallistic();
  bool isBallistic() const { return ballistic_ != nullptr; }

  // Moves to `pixels` over `duration` along `curve`, telling every step as
  // a scroll update and the arrival as a scroll end. `done` runs once, when
  // the run arrives or is stopped (a jump does not stop it; stopBallistic,
  // a drag, a fling or another run do); never while the view is destroyed.
  void animateTo(double pixels, Duration duration, CurvePtr curve, std::function<void()> done = {});
  bool isAnimatingTo() const { return driven_ != nullptr; }

  // Whether a press may start a content drag, asked after the scroll
  // behaviour allowed its pointer kind (none: every such press may).
  void setDragStartFilter(std::function<bool(const PointerEvent& down)> filter) { dragStartFilter_ = std::move(filter); }

  // A drag told by code (a gesture the view does not recognise itself, or
  // a test): pointer moves and the release velocity along the axis, in
  // the pointer's sense (positive down or right), as the view's own drag
  // recogniser reports them.
  void beginUserDrag();
  void updateUserDrag(double primaryDelta);
  void endUserDrag(double primaryVelocity);

  // Hears every change of the position's pixels or range.
  int addScrollListener(std::function<void()> fn, QObject* guard) { return scrollListeners_.addListener(std::move(fn), guard); }
  void removeScrollListener(int id) { scrollListeners_.removeListener(id); }

  // The platform of the theme in force (touch-only branches follow it).
  TargetPlatform platform() const;
  // The scroll behaviour in force here.
  std::shared_ptr<const BaseScrollBehavior> behavior() const;

  QSizeF measure(const BoxConstraints& constraints) const override;

  // The sliver padding in front of the content, kept at least as tall as a
  // floating bar over this view needs (minus `less`, room the first child
  // brings itself), wherever the view is placed and whatever padding its
  // owner chose or read before it stood under the bar.
  void setBarClearedPadding(SliverPadding* padding, double less = 0);
  // The floor that padding gets here now (0 when no bar covers the view).
  double barClearanceHere();

 protected:
  // A placed widget that changed its size asks its parent (this view) for
  // layout: its sliver measures it again.
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  // Taken, so that presses do not reach the widgets behind; the drag itself
  // comes through the gesture binding.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // Taken too: a stylus the binding handled must not come again as a mouse.
  void tabletEvent(QTabletEvent* event) override;
  void dependenciesChanged() override;
  // A change of the items asked for while the slivers are being laid out
  // (a builder whose read notified someone) waits until that layout is over:
  // answers true and keeps `change` (the latest one wins) when it must wait.
  bool deferUntilLaidOut(std::function<void()> change);

 private:
  class DragRecognizer;
  class Placer;
  class ScrollListeners : public Listenable {
   public:
    void notify() { notifyListeners(); }
  };

  void schedulePassEnd();
  void endPass();
  void ballisticFrame(Duration timeStamp);
  // Ends an animated run; `done` runs unless the view is going away.
  void retireDriven(bool runDone);
  // Scrolls by `delta` for the user, telling it before and after the move.
  void userScrollBy(double delta);
  // 0: a user scroll by delta, 1: the scroll ended, 2: the pixels moved by delta.
  void notify(int kind, double delta);
  void syncBar(bool scrolled);
  int placeChildren();
  void afterLayout(bool scrolled);
  void layoutViewport(double main, double cross);
  bool allowsDrag(const PointerEvent& down, bool vertical) const;
  void dragDown(QPointF position);
  void dragStart(QPointF position);
  void dragUpdate(double primaryDelta, QPointF position);
  void dragEnd();
  void dragRejected();
  // The change of pixels for a pointer moving by `primaryDelta` along the axis.
  double scrollDeltaFor(double primaryDelta) const { return axisIsReversed(axisDirection_) ? primaryDelta : -primaryDelta; }

  NextClampingScrollPhysics defaultPhysics_;
  const ScrollPhysics* physics_ = &defaultPhysics_;
  std::shared_ptr<const ScrollPhysics> ownedPhysics_;
  std::unique_ptr<ScrollPosition> position_;
  ListViewport viewport_;
  ScrollController* controller_ = nullptr;
  ScrollbarOverlay* bar_ = nullptr;
  AxisDirection axisDirection_ = AxisDirection::down;
  bool shrinkWrap_ = false;
  bool passQueued_ = false;
  DragRecognizer* verticalDrag_ = nullptr;
  DragRecognizer* horizontalDrag_ = nullptr;
  std::optional<QPointF> dragLast_;
  VelocityTracker tracker_;
  std::shared_ptr<const Simulation> ballistic_;
  std::optional<Duration> ballisticStart_;
  int ballisticFrame_ = 0;
  std::unique_ptr<AnimationController> driven_;
  std::function<void()> drivenDone_;
  std::function<bool(const PointerEvent&)> dragStartFilter_;
  int liveRows_ = 0;
  int layingOut_ = 0;
  std::function<void()> deferredChange_;
  double lastContentExtent_ = -1;
  ScrollMetrics lastMetrics_{-1, -1, -1, -1};
  ScrollListeners scrollListeners_;
  SliverPadding* barPadding_ = nullptr;
  double barLess_ = 0;
};

// The thin pill bar over `host` for a scroll view's position (the host is
// the view itself, or a Scrollbar around it): shown while content scrolls,
// wider while hovered or dragged, gone 1200 ms after the last scroll.
// Inside a snap sheet it stays hidden until the sheet is fully open.
class ScrollbarOverlay : public QWidget {
 public:
  static constexpr int kHitWidth = 14;  // the strip along the edge that takes presses

  struct Options {
    bool alwaysShowThumb = false;
    ScrollbarPadding padding;
    // Called with the scrub rate while the thumb is dragged (1 at its
    // start), with nothing when the drag ends.
    std::function<void(std::optional<double>)> onScrub;
  };

  ScrollbarOverlay(QWidget* host, ScrollView* view);
  ~ScrollbarOverlay() override;
  void setView(ScrollView* view);
  ScrollView* view() const { return view_; }
  void setOptions(Options options);
  const Options& options() const { return options_; }

  // Follows the view after it laid out: geometry, repaint, the pill; a
  // scroll also shows the bar.
  void sync(bool scrolled);
  void showForScroll();
  double presence() const;       // shown while scrolling, faded after a pause
  double sheetPresence() const;  // 0 while a snap sheet around it is not open
  double emphasis() const;
  bool pressed() const { return grab_.has_value(); }
  double scrubRate() const { return scrub_.rate(); }
  bool hasRange() const;
  // The track's insets: the media padding, the bar padding and, at the top,
  // what a floating app bar covers.
  ThumbInsets trackInsets() const;
  QRectF thumbRect() const;  // in the overlay's coordinates

  void setScrubHint(ScrollView::ScrubHint hint) { hint_ = std::move(hint); }
  ScrollbarHintPill* hintPill() const { return pill_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  class PressRecognizer;
  bool acceptsPress(QPointF global) const;
  void pressStart(QPointF global);
  void pressUpdate(QPointF global);
  void pressEnd(bool cancelled);
  void syncEmphasis();
  void watchSheet();
  bool sheetHides() const;
  void syncSheet();
  void beginScrub();
  void endScrub();
  void handleScrub(std::optional<double> rate);
  void syncPill();
  bool touch() const;

  QWidget* host_;
  QPointer<ScrollView> view_;
  Options options_;
  // Not QObjects: owned here, or every scroll view would leak them.
  std::unique_ptr<AnimationController> fade_;
  std::unique_ptr<AnimationController> emphasis_;
  std::unique_ptr<AnimationController> sheetPresence_;
  ThumbScrub scrub_{false};
  std::optional<double> grab_;  // pointer offset within the thumb while dragging
  VelocityTracker thumbVelocity_;
  bool hovering_ = false;
  int fadeTimer_ = 0;
  std::shared_ptr<SheetOpenNotifier> sheet_;
  int sheetListener_ = 0;
  bool sheetHides_ = false;
  QPointer<ScrollView> scrubbing_;  // the view whose scrubbable position is marked
  ScrollView::ScrubHint hint_;
  ScrollbarHintPill* pill_;
  int pillHideTimer_ = 0;
  std::optional<double> pillRate_;
};

// The pill beside the thumb: present while scrubbing, faded in a frame after
// it appears, faded out 500 ms after the drag ends. The widget is larger than
// the pill by its shadow's margins.
class ScrollbarHintPill : public QWidget {
 public:
  static constexpr int kShadowLeft = 16, kShadowTop = 12, kShadowRight = 16, kShadowBottom = 20;

  explicit ScrollbarHintPill(QWidget* parent);
  void setContent(const QString& text, std::optional<double> rate);
  void setShowing(bool showing);
  bool scrubbing() const { return scrubbing_; }
  void setScrubbing(bool scrubbing);
  double opacity() const;
  const QString& text() const { return text_; }
  QString rateText() const;
  // The pill's own size, without the shadow margins.
  QSize pillSize() const;
  // The pill in its parent's coordinates.
  QRect pillGeometry() const;
  // Places the pill (not the widget) at `pill` in its parent's coordinates.
  void setPillGeometry(const QRect& pill);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::unique_ptr<AnimationController> fade_;
  QString text_;
  std::optional<double> rate_;
  bool scrubbing_ = false;
};

}  // namespace quorvex::ui
