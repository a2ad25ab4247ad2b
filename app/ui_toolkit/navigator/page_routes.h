// The toolkit's page routes. A card route arrives and leaves on springs,
// shows its page through the card transition, follows the route above it
// (how far that one is dragged, whether the page below recedes), publishes
// its bar-item state, and lets a grabbed image stand in for the page while
// it moves. `pushPage` picks the route from the layout: a card that can be
// dragged back in the compact layout, a 200 ms fade in the wide one (which
// is pushed again if its navigator is replaced while it is open).
#pragma once

#include "app/ui_toolkit/navigator/deferred_push.h"
#include "app/ui_toolkit/navigator/navigator.h"

#include <functional>
#include <memory>
#include <optional>

namespace quorvex::ui {

class CardTransition;
class DragBack;
class DragBackDetector;
class RouteSizes;

using PageBuilder = std::function<QWidget*()>;

// What bars attached to a route should do.
struct BarItems {
  bool lifted = false;
  bool moving = false;
  bool shown = true;
  std::optional<double> tracking;
  bool operator==(const BarItems&) const = default;
};

// Whether an animation has brought its page in.
bool hasCome(const AnimationProxy& animation);

class PageRoute : public Route {
 public:
  struct Behaviours {
    bool card = false;
    bool dragBack = false;
    bool deferredPush = false;
    // Tells the sizes of a resizable navigator its life and content size.
    bool resizable = false;
  };
  PageRoute(PageBuilder builder, Behaviours behaviours);
  ~PageRoute() override;

  bool carriesCard() const { return behaviours_.card; }
  DragBack* dragBack() override { return dragBack_.get(); }
  DeferredPush* deferredPush() override { return deferred_.get(); }
  RouteSizes* routeSizes() const { return sizes_; }
  static PageRoute* cardRouteOf(Route* route);

  // Card behaviour.
  ValueNotifier<bool>& recedes() { return recedes_; }
  ValueNotifier<BarItems>& barItems() { return barItems_; }
  ValueNotifier<double>& coveringOverdrag() { return coveringOverdrag_; }
  ValueNotifier<bool>& captureAllowed() { return captureAllowed_; }
  PageRoute* nextCardRoute() const { return nextCard_; }
  // Whether the card route pushed over the route below makes it recede.
  virtual bool recedesRouteBelow() const { return false; }
  virtual std::optional<double> barItemsUncovering() const { return std::nullopt; }
  virtual BarItems computeBarItems() const;
  BarItems updateBarItems();
  void retakeSnapshot();
  // Springs the route's value to `target` (0 or 1) with the push spring.
  void settleTo(double target, std::optional<double> velocity = std::nullopt);

  CardTransition* cardTransition() const { return cardTransition_; }
  QWidget* transitionWidget() const { return transition_; }
  DragBackDetector* dragBackDetector() const { return detector_; }

  bool canTransitionTo(Route* next) const override;
  bool hasDelegatedTransition() const override { return behaviours_.card; }
  Duration transitionDuration() const override;

 protected:
  void install() override;
  void didPush() override;
  bool didPop(const QVariant& result) override;
  void didAdd() override;
  void didPopNext(Route* next) override;
  void didChangeNext(Route* next) override;
  void didChangePrevious(Route* previous) override;
  void dispose() override;
  std::shared_ptr<AnimationController> createAnimationController() override;
  QWidget* buildPage(QWidget* parent) override;
  QWidget* buildTransitions(QWidget* parent, QWidget* page) override;
  void handleStatusChanged(AnimationStatus status) override;
  void updateMotionSnapshot();
  void copyOverdrag();

  PageBuilder builder_;
  Behaviours behaviours_;

 private:
  std::unique_ptr<DragBack> dragBack_;
  std::unique_ptr<DeferredPush> deferred_;
  ValueNotifier<bool> recedes_{false};
  ValueNotifier<BarItems> barItems_{BarItems{}};
  ValueNotifier<double> coveringOverdrag_{0.0};
  ValueNotifier<bool> captureAllowed_{false};
  QPointer<PageRoute> nextCard_;
  std::weak_ptr<ValueNotifier<double>> overdragSource_;
  int overdragSourceId_ = 0;
  CardTransition* cardTransition_ = nullptr;
  QWidget* transition_ = nullptr;
  DragBackDetector* detector_ = nullptr;
  RouteSizes* sizes_ = nullptr;
};

// Slides in as a card from the trailing edge and can be dragged back.
class CardPageRoute : public PageRoute {
 public:
  explicit CardPageRoute(PageBuilder builder) : PageRoute(std::move(builder), {true, true, true}) {}
};

// Fades in over 200 ms; dragged back, it slides.
class FadePageRoute : public PageRoute {
 public:
  explicit FadePageRoute(PageBuilder builder) : PageRoute(std::move(builder), {false, true, true}) {}
  bool canTransitionTo(Route* next) const override { return Route::canTransitionTo(next); }
  bool hasDelegatedTransition() const override { return false; }
};

// The card route at the bottom of the app's navigators: no drag back and
// no deferred push.
class HomeRoute : public PageRoute {
 public:
  explicit HomeRoute(PageBuilder builder) : PageRoute(std::move(builder), {true, false, false}) {}
};

// A navigator's single root page: shown at once, never animated itself,
// following the route above only when that route hands it a transition.
// The page a navigator driven by pages starts with: its content, whether
// Back may pop it and what to run when Back is asked for.
struct RootPage {
  PageBuilder child;
  bool canPop = true;
  std::function<void(bool didPop, const QVariant& result)> onPopInvoked = nullptr;
};

class RootPageRoute : public PageRoute {
 public:
  explicit RootPageRoute(PageBuilder builder) : RootPageRoute(RootPage{std::move(builder)}) {}
  explicit RootPageRoute(RootPage page);
  ~RootPageRoute() override;
  bool canTransitionTo(Route* next) const override { return next && next->hasDelegatedTransition(); }
  bool hasDelegatedTransition() const override { return false; }
  Duration transitionDuration() const override { return Duration{0}; }

 private:
  class PagePop;
  std::unique_ptr<PagePop> pop_;
};

// Runs a callback when it goes (the wide push watches its page with it).
class DropWatch : public QWidget {
 public:
  DropWatch(QWidget* child, std::function<void()> onDispose);
  ~DropWatch() override;
  QWidget* child() const { return child_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QPointer<QWidget> child_;
  std::function<void()> onDispose_;
};

// The route that `pushPage` uses for the layout at `context`.
PageRoute* pageRouteOf(QWidget* context, PageBuilder builder);
// The layout turned wide: each page pushed over the whole window in the
// compact layout moves into the navigator its opener stands in now (in the
// next frames, once the opener has moved there).
void moveCompactPagesToTheirOpeners();
// A page over the whole window that `context` opened in the compact layout
// some other way (an expanding row): in the wide layout it leaves and
// `reopen` opens it again from `context` (or, should that be gone, the
// nearest of its holders that is not), once that stands in a navigator of
// its own.
void moveWithOpenerWhenWide(Route* route, QWidget* context, std::function<void(QWidget* opener)> reopen);
// Pushes the page on the navigator nearest to `context` (see above). The
// task completes once, with the route's result, or null when a dropped
// page's pushing context has gone.
Task<QVariant> pushPage(QWidget* context, PageBuilder builder);

}  // namespace quorvex::ui
