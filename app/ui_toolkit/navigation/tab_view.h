// Tabs: TabController keeps the selected tab and a continuous tab position;
// TabBarView shows one page per tab in a snapping horizontal pager that
// follows the controller and moves it when the pages are swiped. A jump over
// several tabs looks like a move to a neighbour: two children swap places
// for the length of the move.
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/lists/page_view.h"
#include "app/ui_toolkit/lists/scroll_notifications.h"
#include "app/ui_toolkit/view.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvex::ui {

class TabController : public Listenable {
 public:
  static constexpr Duration kAnimationDuration = std::chrono::milliseconds(300);

  // An index outside [0, length) is an out_of_range error.
  TabController(int initialIndex, int length, QObject* tickerOwner = nullptr);
  ~TabController();
  TabController(const TabController&) = delete;
  TabController& operator=(const TabController&) = delete;

  int length() const { return length_; }
  int index() const { return index_; }
  int previousIndex() const { return previousIndex_; }
  bool indexIsChanging() const { return changing_ > 0; }
  // The continuous position; null after dispose.
  AnimationController* animation() const { return animation_.get(); }
  double offset() const;
  void setOffset(double value);
  // Changes without (setIndex) or with the 300 ms ease. Outside [0, length)
  // both raise out_of_range and change nothing.
  void setIndex(int value);
  void animateTo(int value);
  void dispose();
  // Expires when the controller goes: a view that outlives it (it is no
  // QObject) checks this before it touches it again.
  std::weak_ptr<const bool> lifetime() const { return alive_; }

 private:
  void changeIndex(int value, Duration duration);
  void finishRun();

  int length_;
  int index_;
  int previousIndex_;
  int changing_ = 0;
  bool runPending_ = false;
  bool disposed_ = false;
  std::unique_ptr<AnimationController> animation_;
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

// A horizontal pager of full-width pages on the toolkit's scroll view, with
// page-snapping physics over the clamping one. Reports its own scrolling
// (depth 0) to `onNotification`; pages that take no part of the viewport
// are hidden.
class PagerView : public View {
 public:
  explicit PagerView(QWidget* parent = nullptr);
  ~PagerView() override;

  // With `page`, the new pages are laid out standing at that page: only it
  // is shown and laid out, not the one that stood at the old place.
  void setPages(std::vector<QWidget*> pages, std::optional<double> page = std::nullopt);
  const std::vector<QWidget*>& pages() const;
  double pixels() const;
  // The fractional page; the stored page while there is no width.
  double page() const;
  void jumpToPage(double page);
  // Runs `done` when the move ends or is interrupted.
  void animateToPage(int page, Duration duration, CurvePtr curve, std::function<void()> done);
  bool isAnimating() const;
  // Pages that take part of the viewport now.
  std::vector<QWidget*> visiblePages() const;
  ScrollView* scrollView() const { return scroll_; }

  // The drag as the gesture code (or a test) reports it: pointer moves and
  // the release velocity, positive to the right.
  void dragStart();
  void dragUpdate(double dx);
  void dragEnd(double velocity);

  std::function<void(const ScrollNotification&)> onNotification;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::unique_ptr<PageController> controller_;
  std::unique_ptr<SliverFillViewport> sliver_;
  ScrollView* scroll_;
};

class TabBarView : public View {
 public:
  // The number of children must equal the controller's length
  // (invalid_argument otherwise).
  TabBarView(TabController* controller, std::vector<QWidget*> children, QWidget* parent = nullptr);
  ~TabBarView() override;

  void setController(TabController* controller);
  void setChildren(std::vector<QWidget*> children);
  PagerView* pager() const { return pager_; }
  int currentIndex() const { return currentIndex_; }
  int warpCount() const { return warpCount_; }
  // The children in the order the pages show them now.
  const std::vector<QWidget*>& childrenInPageOrder() const { return childrenWithKey_; }
  // Answers false: notifications always bubble on.
  bool handleScrollNotification(const ScrollNotification& notification);

 protected:
  void layoutChildren() override;

 private:
  void listen();
  void unlisten();
  void handleAnimationTick();
  void warpToCurrentIndex();
  void warpToAdjacentTab();
  void warpToNonAdjacentTab();
  void syncControllerOffset();
  void rebuildChildren();

  QPointer<QObject> guard_;
  TabController* controller_ = nullptr;
  std::weak_ptr<const bool> controllerAlive_;
  int listenerId_ = 0;
  std::vector<QWidget*> children_;
  std::vector<QWidget*> childrenWithKey_;
  PagerView* pager_;
  int currentIndex_ = 0;
  int warpCount_ = 0;
  int scrollCount_ = 0;
};

}  // namespace quorvex::ui
