// The toolkit's own scroll view: a plain widget over a ListViewport whose
// rows are real child widgets, placed after each layout, with the toolkit's
// scrollbar painted on top.
#pragma once

#include "app/ui_toolkit/lists/list_viewport.h"
#include "app/ui_toolkit/lists/scroll_physics.h"
#include "app/ui_toolkit/lists/scrollbar_geometry.h"
#include "app/ui_toolkit/lists/super_sliver_list.h"
#include "app/ui_toolkit/velocity_tracker.h"

#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace quorvex::ui {

class AnimationController;
class ScrollView;
class ScrollbarOverlay;
class ScrollbarHintPill;

class ScrollController {
 public:
  ~ScrollController();
  std::size_t positionCount() const { return views_.size(); }
  // The only position (null unless exactly one view is attached).
  ScrollPosition* position() const;
  void jumpTo(double offset);

 private:
  friend class ScrollView;
  std::vector<ScrollView*> views_;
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

class ScrollView : public QWidget {
 public:
  static constexpr double kWheelStep = 100;  // px per wheel notch

  explicit ScrollView(QWidget* parent = nullptr);
  ~ScrollView() override;

  ScrollPosition& position() { return position_; }
  ListViewport& viewport() { return viewport_; }
  void setController(ScrollController* controller);
  void setPhysics(const ScrollPhysics* physics);
  void setSlivers(std::vector<Sliver*> slivers);

  void jumpTo(double pixels);
  void scrollBy(double delta);
  // Lays out now (and ends the layout pass after the current event).
  void relayout();
  int liveRowCount() const { return liveRows_; }
  ScrollbarOverlay* scrollbar() const { return bar_; }

  // A floating hint next to the thumb while it is dragged: the text for the
  // scroll fraction 0…1 (empty: no pill), with the scrub rate below 1.
  using ScrubHint = std::function<QString(double fraction)>;
  void setScrubHint(ScrubHint hint) { hint_ = std::move(hint); }
  ScrollbarHintPill* hintPill() const { return pill_; }
  // The thumb drag's rate, or none when it ended.
  void handleScrub(std::optional<double> rate);

 protected:
  // Places the row widgets after a layout; returns how many are live.
  virtual int placeChildren() { return 0; }
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void endPass();
  // Runs the physics' ballistic simulation from the release velocity.
  void goBallistic(double velocity);
  void ballisticFrame(Duration timeStamp);
  void stopBallistic();
  // 0: a user scroll by delta, 1: the scroll ended.
  void notify(int kind, double delta);

  NextClampingScrollPhysics defaultPhysics_;
  ScrollPosition position_;
  ListViewport viewport_;
  ScrollController* controller_ = nullptr;
  ScrollbarOverlay* bar_;
  ScrollbarHintPill* pill_ = nullptr;
  ScrubHint hint_;
  int pillHideTimer_ = 0;
  std::optional<double> scrubRate_;
  void syncPill();
  bool passQueued_ = false;
  std::optional<double> dragLast_;
  VelocityTracker tracker_;
  std::shared_ptr<const Simulation> ballistic_;
  std::optional<Duration> ballisticStart_;
  int ballisticFrame_ = 0;
  int liveRows_ = 0;
};

// The thin pill bar: shown while content scrolls, wider while hovered or
// dragged, gone 1200 ms after the last scroll.
class ScrollbarOverlay : public QWidget {
 public:
  explicit ScrollbarOverlay(ScrollView* view);
  void showForScroll();
  double presence() const;
  double emphasis() const;
  QRectF thumbRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void syncEmphasis();
  ScrollView* view_;
  AnimationController* presence_;
  AnimationController* emphasis_;
  ThumbScrub scrub_{false};
  std::optional<double> grab_;  // pointer offset within the thumb while dragging
  bool hovering_ = false;
  int fadeTimer_ = 0;
};

// The pill beside the thumb: present while scrubbing, faded in a frame after
// it appears, faded out 500 ms after the drag ends.
class ScrollbarHintPill : public QWidget {
 public:
  explicit ScrollbarHintPill(QWidget* parent);
  void setContent(const QString& text, std::optional<double> rate);
  void setShowing(bool showing);
  bool scrubbing() const { return scrubbing_; }
  void setScrubbing(bool scrubbing);
  double opacity() const;
  const QString& text() const { return text_; }
  QString rateText() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AnimationController* fade_;
  QString text_;
  std::optional<double> rate_;
  bool scrubbing_ = false;
};

// A lazily built list of row widgets. `itemBuilder(index, recycled)` returns
// the row for an item, re-using a collected row when it is given one.
class OrmellListView : public ScrollView {
 public:
  using ItemBuilder = std::function<QWidget*(std::size_t index, QWidget* recycled)>;

  struct Options {
    std::size_t itemCount = 0;
    ItemBuilder itemBuilder;
    double spacing = 0;
    std::optional<double> itemExtent;
    double estimatedExtent = 64;
    ListController* controller = nullptr;
  };

  explicit OrmellListView(Options options, QWidget* parent = nullptr);
  ~OrmellListView() override;

  void setItemCount(std::size_t count);
  SuperSliverList& list() { return *list_; }
  // The item whose row covers the viewport's centre, or none.
  std::optional<std::size_t> centreIndex() const;
  QWidget* rowFor(std::size_t item) const;

 protected:
  int placeChildren() override;

 private:
  class Source;
  Options options_;
  std::unique_ptr<Source> source_;
  std::unique_ptr<SuperSliverList> list_;
};

}  // namespace quorvex::ui
