// The toolkit's navigator: a widget that stacks routes, each a full-size
// scope widget holding its barrier and its page. Routes have a primary
// animation (their own controller) and a secondary one that follows the
// route above while that route may share its transition. Offstage routes
// are laid out and hidden; routes covered by an opaque route at rest are
// hidden too. Results arrive as tasks; Back (Esc, Alt+Left, the mouse's
// back button) pops the innermost navigator that can pop.
#pragma once

#include "app/common/task.h"
#include "app/ui_toolkit/accessible_node.h"
#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/focus_moved_by_key.h"
#include "app/ui_toolkit/view.h"

#include <QColor>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace quorvex::ui {

class Navigator;
class Route;
class DragBack;
class DeferredPush;

// A read view of an animation controller that can be pointed at another
// controller (or at none: dismissed at 0) without its listeners moving.
class AnimationProxy : public Listenable {
 public:
  AnimationProxy() = default;
  ~AnimationProxy();
  AnimationProxy(const AnimationProxy&) = delete;
  AnimationProxy& operator=(const AnimationProxy&) = delete;

  void setParent(const std::shared_ptr<AnimationController>& parent);
  // Lets go of the parent without telling the listeners: a disposed route's
  // views go with it, some of them already half destroyed.
  void release() { detach(); }
  std::shared_ptr<AnimationController> parent() const { return parent_.lock(); }
  double value() const;
  AnimationStatus status() const;
  bool isRunning() const;
  bool isCompleted() const { return status() == AnimationStatus::completed; }
  bool isDismissed() const { return status() == AnimationStatus::dismissed; }

  int addStatusListener(std::function<void(AnimationStatus)> fn, QObject* guard = nullptr);
  void removeStatusListener(int id);

 private:
  void detach();
  void notifyStatus(AnimationStatus status);
  std::weak_ptr<AnimationController> parent_;
  int valueId_ = 0;
  int statusId_ = 0;
  ListenerList<AnimationStatus> statusListeners_;
};

// An entry a route removes before it pops itself (a search field, a layer).
class LocalHistoryEntry {
 public:
  // `impliesAppBarDismissal`: the page's bar shows a back arrow while the
  // entry stands. A layer with a close of its own (an open search) says no.
  explicit LocalHistoryEntry(std::function<void()> onRemove = nullptr, bool impliesAppBarDismissal = true)
      : onRemove_(std::move(onRemove)), impliesAppBarDismissal_(impliesAppBarDismissal) {}
  void setOnRemove(std::function<void()> fn) { onRemove_ = std::move(fn); }
  bool impliesAppBarDismissal() const { return impliesAppBarDismissal_; }

 private:
  friend class Route;
  std::function<void()> onRemove_;
  bool impliesAppBarDismissal_;
};

// A page's say in whether Back may leave it (registered by pop guards).
class PopEntry {
 public:
  virtual ~PopEntry() = default;
  virtual bool canPop() const = 0;
  // Back was asked for; `didPop` tells whether the route went.
  virtual void onPopInvoked(bool didPop, const QVariant& result) = 0;
};

enum class RoutePopDisposition { pop, doNotPop, bubble };

// The full-size widget a route lives in; it lays its children over itself.
// What a route shows, in a scope of its own: a screen reader meets a pushed
// route's content as a new pane (named by the scope's accessible name where
// the route gives one, as a side sheet does).
class RouteScope : public QWidget, public AccessibleNode {
 public:
  explicit RouteScope(QWidget* parent) : QWidget(parent) { installNodeAccessibility(); }
  Route* route() const { return route_; }
  QAccessible::Role accessibleRole() const override { return QAccessible::Pane; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class Route;
  QPointer<Route> route_;
};

class Route : public QObject {
 public:
  Route();
  ~Route() override;

  Navigator* navigator() const { return navigator_; }
  // The route's name for a dump or a test.
  QString name() const { return name_; }
  void setName(const QString& name) { name_ = name; }

  bool isCurrent() const;
  bool isFirst() const;
  // In the navigator's history and not on its way out.
  bool isActive() const;
  bool isPopping() const { return popping_; }
  bool offstage() const { return offstage_; }
  void setOffstage(bool offstage);

  AnimationProxy& animation() { return animation_; }
  AnimationProxy& secondaryAnimation() { return secondary_; }
  const std::shared_ptr<AnimationController>& controller() const { return controller_; }

  // Completes with the pop's result (null for none); fails as abandoned
  // when the route goes without being popped.
  Task<QVariant> popped() const { return completer_.task(); }
  // Runs synchronously when the route completes (before any await resumes).
  void addCompletionListener(std::function<void(const QVariant&)> fn) { completion_.push_back(std::move(fn)); }
  bool isCompleted() const { return completer_.isCompleted(); }

  void addLocalHistoryEntry(LocalHistoryEntry* entry);
  void removeLocalHistoryEntry(LocalHistoryEntry* entry);
  bool hasLocalHistory() const { return !localHistory_.empty(); }
  bool willHandlePopInternally() const { return hasLocalHistory(); }
  // Whether the page's bar offers Back: a route below, or a local entry
  // that asks for the arrow.
  bool impliesAppBarDismissal() const;
  void registerPopEntry(PopEntry* entry);
  void unregisterPopEntry(PopEntry* entry);
  virtual RoutePopDisposition popDisposition() const;
  // Tells the pop entries that Back was asked for.
  void onPopInvoked(bool didPop, const QVariant& result);

  virtual Duration transitionDuration() const { return std::chrono::milliseconds(300); }
  virtual Duration reverseTransitionDuration() const { return transitionDuration(); }
  virtual bool opaque() const { return true; }
  // A barrier below the page: drawn when its colour shows, taking presses
  // when it is dismissible (a tap pops the route then).
  virtual QColor barrierColor() const { return Qt::transparent; }
  virtual bool barrierDismissible() const { return false; }
  virtual QString barrierLabel() const { return QString(); }
  QWidget* barrier() const { return barrier_; }
  // Whether this route's secondary animation may follow `next`.
  virtual bool canTransitionTo(Route* next) const;
  virtual bool canTransitionFrom(Route* previous) const;
  // A route that hands the route below a transition to follow it with.
  virtual bool hasDelegatedTransition() const { return false; }
  // The scope widget, its page and the widget the navigator should focus.
  RouteScope* scope() const { return scope_; }
  QWidget* page() const { return page_; }
  // The navigator's widget below which this route's subtree lives, or the
  // route that contains `widget` (null outside every route).
  static Route* of(const QWidget* widget);

  // Route-specific behaviours (null when the route does not carry them).
  virtual DragBack* dragBack() { return nullptr; }
  virtual DeferredPush* deferredPush() { return nullptr; }

  TaskScope& taskScope() { return tasks_; }

 protected:
  friend class Navigator;
  // Called by the navigator, in this order over a route's life.
  virtual void install();
  virtual void didPush();
  virtual void didAdd();
  // Returns false when the pop was taken by a local history entry.
  virtual bool didPop(const QVariant& result);
  virtual void didComplete(const QVariant& result);
  virtual void didPopNext(Route* next);
  virtual void didChangeNext(Route* next);
  virtual void didChangePrevious(Route* previous);
  virtual void dispose();

  virtual std::shared_ptr<AnimationController> createAnimationController();
  // The page (the route's content) and the transition around it; the
  // transition widget fills the scope.
  virtual QWidget* buildPage(QWidget* parent) = 0;
  virtual QWidget* buildTransitions(QWidget* parent, QWidget* page) {
    (void)parent;
    return page;
  }
  virtual void handleStatusChanged(AnimationStatus status);
  void updateSecondary(Route* next);
  // Takes the newest local history entry (running its removal); false when
  // there is none.
  bool takeLocalHistory();
  bool disposed() const { return disposed_; }

  Navigator* navigator_ = nullptr;
  Route* next_ = nullptr;
  Route* previous_ = nullptr;

 private:
  QString name_;
  RouteScope* scope_ = nullptr;
  QWidget* barrier_ = nullptr;
  QPointer<QWidget> page_;
  std::shared_ptr<AnimationController> controller_;
  AnimationProxy animation_;
  AnimationProxy secondary_;
  Completer<QVariant> completer_;
  std::vector<std::function<void(const QVariant&)>> completion_;
  std::vector<LocalHistoryEntry*> localHistory_;
  std::vector<PopEntry*> popEntries_;
  // The widget that had the keys when the route was pushed, and its place.
  FocusSpot opener_;
  bool popping_ = false;
  bool offstage_ = false;
  bool disposed_ = false;
  TaskScope tasks_;
};

class Navigator : public View {
 public:
  explicit Navigator(QWidget* parent = nullptr);
  ~Navigator() override;

  // The nearest navigator at or above `context`; null without one.
  static Navigator* maybeOf(const QWidget* context);
  // The outermost navigator above `context`.
  static Navigator* rootOf(const QWidget* context);
  // The application's root navigator (dialogs and banners push there).
  static Navigator* root();
  static void setRoot(Navigator* navigator);

  // Takes ownership and shows the route; the task completes on its pop.
  Task<QVariant> push(Route* route);
  // The first route(s), shown at once without motion.
  void addInitialRoute(Route* route);
  void pop(const QVariant& result = QVariant());
  // Pops unless the current route keeps itself (pop guards) or is the first;
  // returns whether Back was handled here.
  bool maybePop(const QVariant& result = QVariant());
  bool canPop() const;
  // Removes a route without popping it (its task is abandoned).
  void removeRoute(Route* route);

  Route* currentRoute() const;
  std::vector<Route*> routes() const;

  // A sheet's page navigator: its routes are carried by the route around it.
  bool carriesOuterRoute() const { return carriesOuter_; }
  void setCarriesOuterRoute(bool carries) { carriesOuter_ = carries; }

  // A layer of the navigator's own above all of its routes, for what is
  // lifted out of the pages while they move (bar items); it takes presses
  // only on its children. Made on first use.
  QWidget* overlayLayer();

  ValueNotifier<bool>& userGestureInProgressNotifier() { return userGesture_; }
  bool userGestureInProgress() const { return userGesture_.value(); }
  void didStartUserGesture();
  void didStopUserGesture();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  friend class Route;
  void finalizeRoute(Route* route);
  void relink();
  void updateVisibility();
  std::vector<std::unique_ptr<Route>> history_;
  ValueNotifier<bool> userGesture_{false};
  int gestureCount_ = 0;
  bool carriesOuter_ = false;
  bool destroying_ = false;
  QPointer<QWidget> overlay_;
};

}  // namespace quorvex::ui
