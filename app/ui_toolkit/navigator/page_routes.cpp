/*
 * Runs the routes' animations and widgets, and keeps one pushed page open across changes between
 * the compact and wide layouts. A push holds its result in a shared PendingPush, so whichever
 * route ends up showing the page, the caller's task completes once. pushInto() opens either a
 * card, recorded in a weak registry that moveCompactPagesToTheirOpeners() walks, or a fading page
 * whose DropWatch asks for a new push if it is destroyed unfinished. Within a card route, its own
 * animation, the animation of the route above and the drag gesture feed recedes_, captureAllowed_
 * and barItems_, which are recomputed on each change of status.
 */
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/single_child_view.h"

#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/layer.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/navigator/card_transition.h"
#include "app/ui_toolkit/navigator/navigator_resizable.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/theme.h"

#include <QEvent>

#include <cmath>
#include <stdexcept>

namespace quorvex::ui {
namespace {

// A fading page; while dragged back it slides instead.
class FadeTransition : public SingleChildView {
 public:
  // The animation and the drag are borrowed from the route. The destructor still unregisters from
  // the animation, so the proxy has to outlive this widget.
  FadeTransition(QWidget* parent, AnimationProxy& animation, DragBack* dragBack)
      : SingleChildView(parent), animation_(animation), dragBack_(dragBack) {
    valueId_ = animation_.addListener([this] { sync(); }, this);
    statusId_ = animation_.addStatusListener([this](AnimationStatus) { sync(); }, this);
  }
  ~FadeTransition() override {
    animation_.removeListener(valueId_);
    animation_.removeStatusListener(statusId_);
  }
  // Runs on each value, status and layout change. With a width of 400 and v at 0.75, a dragged
  // page sits at x = 100 (or -100 right to left) with full opacity; without a drag it sits at 0
  // with opacity 0.75.
  void sync() {
    QWidget* child_ = child();
    if (!child_) return;
    const double v = animation_.value();
    const bool sliding = dragBack_ && dragBack_->dragging();
    int dx = 0;
    if (sliding) {
      dx = static_cast<int>(std::lround((1.0 - v) * width()));
      if (layoutDirection() == Qt::RightToLeft) dx = -dx;
    }
    // Sync runs on every animation tick, so the geometry is set only when it differs; a plain fade
    // then changes nothing but the layer.
    if (child_->geometry() != QRect(QPoint(dx, 0), size())) child_->setGeometry(QRect(QPoint(dx, 0), size()));
    LayerInfo layer;
    layer.opacity = sliding ? 1.0 : v;
    setLayer(child_, layer);
  }

 protected:
  void layoutChildren() override { sync(); }
  // The page belongs to its route.
  void releaseChild(QWidget*) override {}

 private:
  AnimationProxy& animation_;
  DragBack* dragBack_;
  int valueId_ = 0;
  int statusId_ = 0;
};

bool mobileLayoutAt(QWidget* context) {
  const ViewData* view = ViewScope::maybeOf(context);
  return view && view->isMobile;  // no view scope above: the wide layout
}

// The outcome of one push, shared by the routes that show its page one after another. `completed`
// is set before the completer is called, and both places that complete it test the flag first.
struct PendingPush {
  Completer<QVariant> result;
  bool completed = false;
};

void pushInto(QWidget* context, const PageBuilder& builder, const std::shared_ptr<PendingPush>& pending);

// Where a dropped page opens again: its own context while that lives, else
// the first page of the navigator it was on. A change of layout rebuilds
// the row that opened it (the context) along with its navigator; the first
// page is the screen itself, which stays.
QWidget* reopenContext(const QPointer<QWidget>& context, const QPointer<QWidget>& fallback) {
  // A live widget is not enough: pushInto() uses the navigator above it without a check, so a
  // widget that no longer stands in one is passed over.
  if (context && Navigator::maybeOf(context)) return context;
  if (fallback && Navigator::maybeOf(fallback)) return fallback;
  return nullptr;
}

// Called from the DropWatch destructor, in the middle of the old page's teardown, so the new push
// waits until after the frame. The flag is tested again then, because the push may have completed
// in between. With nowhere left to open the page, the caller gets a null result instead of waiting
// forever.
void reopenIfDropped(QPointer<QWidget> context, QPointer<QWidget> fallback, PageBuilder builder,
                     std::shared_ptr<PendingPush> pending) {
  if (pending->completed) return;  // closed normally
  FrameScheduler::instance().addPostFrameCallback([context, fallback, builder, pending](Duration) {
    if (pending->completed) return;
    QWidget* at = reopenContext(context, fallback);
    if (!at) {
      pending->completed = true;
      pending->result.complete(QVariant());
      return;
    }
    pushInto(at, builder, pending);
  });
}

// A page pushed in the compact layout, over the whole window, and what
// opened it.
struct CompactPage {
  QPointer<QWidget> context;
  PageBuilder builder;
  // Null for pages recorded by moveWithOpenerWhenWide(), whose result is not handled here.
  std::shared_ptr<PendingPush> pending;
  QPointer<Route> route;
  // True while a look is scheduled, which keeps a second layout change from starting a parallel
  // chain of looks.
  bool checking = false;
  // How the opener opens it again in the wide layout (from where it stands
  // then); none: pushed again.
  std::function<void(QWidget* opener)> reopen;
  // The opener's holders, nearest first, up to its navigator: the wide form
  // may build the opener anew, not the page it stands in.
  std::vector<QPointer<QWidget>> holders;
  QWidget* opener() const {
    if (context) return context;
    for (const QPointer<QWidget>& h : holders)
      if (h) return h;
    return nullptr;
  }
};

// Holds weak references only: the route's own lambdas keep an entry alive. Expired entries are
// dropped whenever a new one is added.
std::vector<std::weak_ptr<CompactPage>>& compactPages() {
  static std::vector<std::weak_ptr<CompactPage>> pages;
  return pages;
}

// The opener's move into its own navigator may come a few frames after the
// layout's: looked at again for some frames.
void moveWhenWide(const std::shared_ptr<CompactPage>& page, int framesLeft) {
  // Each look schedules at most one more. Starting from 8 there are up to nine looks (8 down to
  // 0), after which the page stays where it is until the next layout change. The callback holds
  // the page weakly, so a route that goes in the meantime ends the chain.
  page->checking = true;
  FrameScheduler::instance().addPostFrameCallback([weak = std::weak_ptr<CompactPage>(page), framesLeft](Duration) {
    const std::shared_ptr<CompactPage> page = weak.lock();
    if (!page) return;
    page->checking = false;
    Route* route = page->route.data();
    QWidget* opener = page->opener();
    if ((page->pending && page->pending->completed) || !route || !route->navigator() || route->isPopping() || !opener)
      return;
    Navigator* target = Navigator::maybeOf(opener);
    if (!target) return;
    // Not ready yet: the opener still reads as compact, or its nearest navigator is still the one
    // that shows the page, so moving would put the page back where it was.
    if (mobileLayoutAt(opener) || target == route->navigator()) {
      if (framesLeft > 0) moveWhenWide(page, framesLeft - 1);
      return;
    }
    // Kept alive by the route until it goes.
    const std::shared_ptr<CompactPage> keep = page;
    route->navigator()->removeRoute(route);
    if (keep->reopen)
      keep->reopen(opener);
    else
      pushInto(opener, keep->builder, keep->pending);
  });
}

// The context must stand in a navigator; the callers check this beforehand. The layout is read at
// the moment of the push, so a page that is opened again may come back as the other kind of route.
void pushInto(QWidget* context, const PageBuilder& builder, const std::shared_ptr<PendingPush>& pending) {
  Navigator* nav = Navigator::maybeOf(context);
  // Only the first completion counts, since a page pushed again reports to the same pending result
  // through another route.
  const auto finish = [pending](const QVariant& r) {
    if (pending->completed) return;
    pending->completed = true;
    pending->result.complete(r);
  };
  if (mobileLayoutAt(context)) {
    auto page = std::make_shared<CompactPage>(CompactPage{context, builder, pending, nullptr, false, nullptr, {}});
    // The builder lambda owns the record and the record points back through a QPointer, so there
    // is no ownership cycle and the record lasts as long as the route keeps its builder.
    auto* route = new CardPageRoute([page]() -> QWidget* { return page->builder ? page->builder() : nullptr; });
    page->route = route;
    auto& pages = compactPages();
    std::erase_if(pages, [](const std::weak_ptr<CompactPage>& p) { return p.expired(); });
    pages.push_back(page);
    route->addCompletionListener(finish);
    nav->push(route).ignoreFailure();
    return;
  }
  QPointer<QWidget> ctx(context);
  const std::vector<Route*> routes = nav->routes();
  // The first page is remembered now as the fallback opener; it is null when the navigator has no
  // routes yet.
  QPointer<QWidget> first(routes.empty() ? nullptr : routes.front()->page());
  auto* route = new FadePageRoute([ctx, first, builder, pending]() -> QWidget* {
    return new DropWatch(builder(), [ctx, first, builder, pending] { reopenIfDropped(ctx, first, builder, pending); });
  });
  route->addCompletionListener(finish);
  nav->push(route).ignoreFailure();
}

}  // namespace

// A page counts as come as soon as it starts in and as gone as soon as it starts out: forward at
// 0.01 gives true, reverse at 0.99 gives false, and reverse at exactly 1.0 still gives true.
bool hasCome(const AnimationProxy& animation) {
  switch (animation.status()) {
    case AnimationStatus::dismissed: return false;
    case AnimationStatus::forward: return animation.value() > 0.0;
    case AnimationStatus::reverse: return animation.value() == 1.0;
    case AnimationStatus::completed: return true;
  }
  return false;
}

// ---- PageRoute ----

PageRoute::PageRoute(PageBuilder builder, Behaviours behaviours)
    : builder_(std::move(builder)), behaviours_(behaviours) {
  if (behaviours_.dragBack) dragBack_ = std::make_unique<DragBack>(*this);
  if (behaviours_.deferredPush) deferred_ = std::make_unique<DeferredPush>(*this);
}

// Inside a destructor this call resolves to PageRoute::dispose(), so an override in a derived
// class would not run from here.
PageRoute::~PageRoute() {
  if (!disposed()) dispose();
}

// Gives null for a null route, for a route of another type and for a page route without the card
// behaviour.
PageRoute* PageRoute::cardRouteOf(Route* route) {
  auto* p = dynamic_cast<PageRoute*>(route);
  return p && p->carriesCard() ? p : nullptr;
}

Duration PageRoute::transitionDuration() const {
  if (behaviours_.card) return cardRouteDuration();
  return kFadeRouteDuration;
}

bool PageRoute::canTransitionTo(Route* next) const {
  if (behaviours_.card) return cardRouteOf(next) != nullptr;
  return dynamic_cast<PageRoute*>(next) != nullptr;
}

std::shared_ptr<AnimationController> PageRoute::createAnimationController() {
  auto controller = Route::createAnimationController();
  if (deferred_) deferred_->capture(*controller);
  return controller;
}

// sizes_ stays null unless the route is resizable and its navigator has sizes above it, so each
// use tests it. The drag callbacks test it again when they run, because dispose() clears it.
void PageRoute::install() {
  if (behaviours_.resizable && navigator()) {
    // Found through the navigator, without depending on it.
    sizes_ = routeSizesOf(navigator());
    if (sizes_) sizes_->didInstall(this);
    if (sizes_ && dragBack_) {
      dragBack_->onStarted = [this] {
        if (sizes_) sizes_->didStartDragBack(this);
      };
      dragBack_->onEnded = [this] {
        if (sizes_) sizes_->didEndDragBack(this);
      };
    }
  }
  Route::install();
  if (!behaviours_.card) return;
  // Value ticks refresh only the bar items, since hasCome() depends on the value. Whether an image
  // may be captured depends on run states, recedes_ and the gesture, and is worked out again when
  // one of those changes.
  animation().addListener([this] { updateBarItems(); }, this);
  secondaryAnimation().addListener([this] { updateBarItems(); }, this);
  const auto status = [this](AnimationStatus) {
    updateMotionSnapshot();
    updateBarItems();
  };
  animation().addStatusListener(status, this);
  secondaryAnimation().addStatusListener(status, this);
  recedes_.addListener(
      [this] {
        updateMotionSnapshot();
        updateBarItems();
      },
      this);
  if (Navigator* nav = navigator()) nav->userGestureInProgressNotifier().addListener([this] { updateMotionSnapshot(); }, this);
}

// A missing builder, or one that returns null, yields an empty widget, so the transitions have a
// page to hold. The size reporter wraps the content before it gets its parent.
QWidget* PageRoute::buildPage(QWidget* parent) {
  QWidget* page = builder_ ? builder_() : new QWidget();
  if (!page) page = new QWidget();
  if (sizes_) page = new ContentBoundary(this, page);
  page->setParent(parent);
  return page;
}

QWidget* PageRoute::buildTransitions(QWidget* parent, QWidget* page) {
  // A card nests the page in a glass host inside the card transition. A route that can only be
  // dragged back gets the fade, and any other route shows its page directly, so transition_ may be
  // the page itself.
  if (behaviours_.card) {
    CardTransitionSources sources;
    sources.animation = &animation();
    sources.secondary = &secondaryAnimation();
    if (dragBack_) sources.overdrag = dragBack_->overdrag();
    sources.coveringOverdrag = &coveringOverdrag_;
    sources.recedes = &recedes_;
    sources.captureAllowed = &captureAllowed_;
    auto* t = new CardTransition(parent, sources);
    t->setObjectName(QStringLiteral("cardTransition"));
    // Desktop displays report no corner radii, so the card is not clipped.
    t->setRadius(CornerRadii{});
    if (dragBack_) t->setSettledFill(colorOf(SurfaceLevel::page, *Theme::peek(parent)->colorScheme()).toQColor());
    // Glass panes of the page capture their backdrop within the page, so
    // that its image (and its motion) carries them along.
    auto* host = new LiquidGlassHost();
    host->setObjectName(QStringLiteral("pageGlassHost"));
    host->setGlassEnabled(LiquidGlassScope::of(parent));
    host->setChild(page);
    t->setChild(host);
    cardTransition_ = t;
    transition_ = t;
  } else if (dragBack_) {
    auto* t = new FadeTransition(parent, animation(), dragBack_.get());
    t->setObjectName(QStringLiteral("fadeTransition"));
    t->setChild(page);
    transition_ = t;
  } else {
    transition_ = page;
  }
  if (dragBack_) detector_ = new DragBackDetector(transition_, *this, *dragBack_);
  return transition_;
}

// With a deferred push the base step is handed over rather than run here, and the sizes hear of
// the push when that step runs. The spring is started on the controller in either case.
void PageRoute::didPush() {
  const auto base = [this] {
    Route::didPush();
    if (sizes_) sizes_->didPush(this);
  };
  if (deferred_) deferred_->didPush(base);
  else base();
  if (behaviours_.card) settleTo(1.0);
}

// The velocity is read before the base class handles the pop, so the spring back carries on from
// the motion being interrupted. A page popped halfway in therefore does not jump to the default
// speed. No spring starts during a drag or when the controller is already dismissed.
bool PageRoute::didPop(const QVariant& result) {
  const auto& c = controller();
  std::optional<double> velocity;
  if (c && c->isAnimating()) velocity = c->velocity();
  if (!Route::didPop(result)) return false;
  const bool dragging = dragBack_ && dragBack_->dragging();
  if (behaviours_.card && !dragging && c && !c->isDismissed()) settleTo(0.0, velocity);
  return true;
}

void PageRoute::settleTo(double target, std::optional<double> velocity) {
  const auto& c = controller();
  if (!c) return;
  // Without a given velocity the start speed is nine times the distance left: 9 for a push from 0
  // to 1, -9 for a pop from 1, and -3.6 for a pop from 0.4.
  const double v = velocity.value_or((target - c->value()) * 9.0);
  Tolerance tol;
  tol.distance = 0.001;
  tol.time = 0.001;
  tol.velocity = 0.01;
  auto spring = std::make_shared<SpringSimulation>(pushSpring(), c->value(), target, v, tol, true);
  auto sim = std::make_shared<ArrivingSimulation>(spring, target);
  // Only a target of exactly 1.0 runs forward; any other value takes the backward call.
  if (target == 1.0) c->animateWith(sim);
  else c->animateBackWith(sim);
}

void PageRoute::didAdd() {
  Route::didAdd();
  if (sizes_) sizes_->didAdd(this);
}

void PageRoute::didChangePrevious(Route* previous) {
  Route::didChangePrevious(previous);
  if (sizes_) sizes_->didChangePrevious(this, previous);
}

void PageRoute::didPopNext(Route* next) {
  Route::didPopNext(next);
  if (sizes_) sizes_->uncover(this, next);
  if (behaviours_.card) retakeSnapshot();
}

// Moves the overdrag listener from the old route above to the new one. The source is held weakly
// because it belongs to the other route's drag, which may go first. An inactive route treats the
// next one as absent. recedes_ keeps its last value when no card is above, so computeBarItems()
// also checks that the covering animation is not dismissed.
void PageRoute::didChangeNext(Route* next) {
  if (behaviours_.card) {
    Route* n = isActive() ? next : nullptr;
    nextCard_ = cardRouteOf(n);
    if (auto old = overdragSource_.lock()) old->removeListener(overdragSourceId_);
    overdragSource_.reset();
    overdragSourceId_ = 0;
    if (n && n->dragBack()) {
      const auto source = n->dragBack()->overdrag();
      overdragSource_ = source;
      overdragSourceId_ = source->addListener([this] { copyOverdrag(); }, this);
    }
    copyOverdrag();
    if (nextCard_) recedes_.setValue(nextCard_->recedesRouteBelow());
  }
  Route::didChangeNext(next);
  if (sizes_) sizes_->didChangeNext(this, next);
  if (behaviours_.card) retakeSnapshot();
}

// With no source, or one that has gone, the overdrag falls back to 0, so a drag that ended with
// its route leaves no offset behind.
void PageRoute::copyOverdrag() {
  const auto source = overdragSource_.lock();
  coveringOverdrag_.setValue(source ? source->value() : 0.0);
}

void PageRoute::handleStatusChanged(AnimationStatus status) { Route::handleStatusChanged(status); }

// The order of the cases matters. A page being covered is usually at rest itself, so the covering
// route's forward motion is tested before the page's own; the other way round it would be refused.
// For its own motion, leaving allows a capture, while arriving allows one only during a gesture.
void PageRoute::updateMotionSnapshot() {
  const bool gesture = navigator() && navigator()->userGestureInProgress();
  const AnimationProxy& a = animation();
  const AnimationProxy& s = secondaryAnimation();
  bool allowed = false;
  if (recedes_.value()) allowed = a.isCompleted() && s.isRunning();
  else if (s.status() == AnimationStatus::forward && !gesture) allowed = true;
  else if (!a.isRunning()) allowed = false;
  else if (a.status() == AnimationStatus::reverse) allowed = true;
  else allowed = gesture;
  captureAllowed_.setValue(allowed);
}

// Turning the flag off and then working it out again shows listeners a real change, where setting
// true over true would not. If the rules no longer allow a capture, it simply stays off.
void PageRoute::retakeSnapshot() {
  if (!captureAllowed_.value()) return;
  captureAllowed_.setValue(false);
  updateMotionSnapshot();
}

// The braces fill lifted, moving, shown and tracking by position, so the field order of BarItems
// matters. Under a receding card the items hide once the covering route has come (forward at 0.01)
// and show again once it turns back (reverse at 0.99). Otherwise they show while this page has
// come and the one above has not.
BarItems PageRoute::computeBarItems() const {
  auto& self = const_cast<PageRoute&>(*this);
  const AnimationProxy& a = self.animation();
  const AnimationProxy& s = self.secondaryAnimation();
  if (recedes_.value() && !s.isDismissed()) {
    return {true, true, !hasCome(s), nextCard_ ? nextCard_->barItemsUncovering() : std::nullopt};
  }
  return {false, a.isRunning() || s.isRunning(), hasCome(a) && !hasCome(s), std::nullopt};
}

BarItems PageRoute::updateBarItems() {
  const BarItems items = computeBarItems();
  barItems_.setValue(items);
  return items;
}

// The order matters: the drag is aborted while sizes_ is still set, so its end can be reported
// there, and only then do the sizes forget the route. Clearing sizes_ before the base class runs
// keeps later callbacks from reaching it.
void PageRoute::dispose() {
  if (auto old = overdragSource_.lock()) old->removeListener(overdragSourceId_);
  overdragSource_.reset();
  // A route that goes mid-drag ends the drag (and the navigator's gesture).
  if (dragBack_) dragBack_->abortDragBack();
  if (sizes_) sizes_->didDispose(this);
  sizes_ = nullptr;
  Route::dispose();
  cardTransition_ = nullptr;
  transition_ = nullptr;
  detector_ = nullptr;
  // The follower goes now: a move that waits on it completes.
  dragBack_.reset();
}

// ---- DropWatch ----

// The root page's own say in Back, as the route's pop entry.
class RootPageRoute::PagePop : public PopEntry {
 public:
  PagePop(bool canPop, std::function<void(bool, const QVariant&)> fn) : canPop_(canPop), fn_(std::move(fn)) {}
  bool canPop() const override { return canPop_; }
  void onPopInvoked(bool didPop, const QVariant& result) override {
    if (fn_) fn_(didPop, result);
  }

 private:
  bool canPop_;
  std::function<void(bool, const QVariant&)> fn_;
};

// The entry is registered in the body, once pop_ exists. canPop is fixed at construction.
RootPageRoute::RootPageRoute(RootPage page)
    : PageRoute(std::move(page.child), {false, false, false}),
      pop_(std::make_unique<PagePop>(page.canPop, std::move(page.onPopInvoked))) {
  registerPopEntry(pop_.get());
}

// Runs before pop_ is destroyed, so the route does not keep a pointer to a dead entry.
RootPageRoute::~RootPageRoute() { unregisterPopEntry(pop_.get()); }

DropWatch::DropWatch(QWidget* child, std::function<void()> onDispose) : child_(child), onDispose_(std::move(onDispose)) {
  if (child) {
    child->setParent(this);
    child->show();
  }
}

// The callback runs on every destruction, after a normal close too, so the receiver has to tell
// the cases apart, as reopenIfDropped() does by the completed flag. Qt deletes the child widgets
// only after this body, so the page still exists during the call.
DropWatch::~DropWatch() {
  if (onDispose_) onDispose_();
}

void DropWatch::resizeEvent(QResizeEvent*) {
  if (child_) child_->setGeometry(rect());
}

// ---- push ----

PageRoute* pageRouteOf(QWidget* context, PageBuilder builder) {
  // The route is only created here: it is neither recorded for a move to the wide layout nor
  // watched for being dropped, as a route from pushInto() is.
  if (mobileLayoutAt(context)) return new CardPageRoute(std::move(builder));
  return new FadePageRoute(std::move(builder));
}

// Does nothing unless route, context and reopen are all given.
void moveWithOpenerWhenWide(Route* route, QWidget* context, std::function<void(QWidget* opener)> reopen) {
  if (!route || !context || !reopen) return;
  auto page = std::make_shared<CompactPage>(CompactPage{context, nullptr, nullptr, route, false, std::move(reopen), {}});
  const Navigator* nav = Navigator::maybeOf(context);
  // The holders are collected now, while the context is alive, because its parents cannot be found
  // from it once it has gone. The navigator itself is left out; without one the walk goes up to
  // the window.
  for (QWidget* w = context->parentWidget(); w && w != nav; w = w->parentWidget()) page->holders.emplace_back(w);
  // Held by the route: it goes with it.
  route->addCompletionListener([page](const QVariant&) { page->route = nullptr; });
  QObject::connect(route, &QObject::destroyed, [page] { page->reopen = nullptr; });
  auto& pages = compactPages();
  std::erase_if(pages, [](const std::weak_ptr<CompactPage>& p) { return p.expired(); });
  pages.push_back(page);
}

// Pages with a look already scheduled are skipped, so repeated calls during one layout change do
// not add up.
void moveCompactPagesToTheirOpeners() {
  const std::vector<std::weak_ptr<CompactPage>> pages = compactPages();
  for (const auto& weak : pages)
    if (const auto page = weak.lock(); page && !page->checking) moveWhenWide(page, 8);
}

// A missing navigator comes back as a failed task rather than a thrown exception, and nothing is
// pushed.
Task<QVariant> pushPage(QWidget* context, PageBuilder builder) {
  if (!context || !Navigator::maybeOf(context))
    return Task<QVariant>::fromError(std::make_exception_ptr(std::logic_error("pushPage: no navigator above")));
  auto pending = std::make_shared<PendingPush>();
  // Its only failure is being abandoned (the navigator went with the app):
  // an awaiting caller sees it; a caller that did not wait needs no log.
  pending->result.task().ignoreFailure();
  pushInto(context, builder, pending);
  return pending->result.task();
}

}  // namespace quorvex::ui
