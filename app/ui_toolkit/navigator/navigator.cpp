/*
 * Keeps a stack of routes, each a page in its own scope widget, and moves between them. A push
 * takes ownership of the route, builds its widgets and runs its controller forward; a pop runs it
 * back, marks the route as leaving and completes its result, and the route is destroyed after a
 * frame once its animation is dismissed. Leaving routes therefore stay in the history for a while,
 * and the search for the current route skips them. After the history changes, relink() renews the
 * neighbours and updateVisibility() decides which scopes show.
 */
#include "app/ui_toolkit/navigator/navigator.h"

#include "app/ui_toolkit/frame_scheduler.h"

#include <QApplication>
#include <QChildEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace quorvex::ui {
namespace {

QPointer<Navigator>& rootNavigatorSlot() {
  static QPointer<Navigator> slot;
  return slot;
}

}  // namespace

// ---- AnimationProxy ----

AnimationProxy::~AnimationProxy() { detach(); }

void AnimationProxy::detach() {
  if (auto p = parent_.lock()) {
    p->removeListener(valueId_);
    p->removeStatusListener(statusId_);
  }
  parent_.reset();
  valueId_ = statusId_ = 0;
}

void AnimationProxy::setParent(const std::shared_ptr<AnimationController>& parent) {
  if (parent_.lock() == parent && (parent || parent_.expired())) return;
  // Value and status are read before and after the switch, and listeners hear only of a
  // difference. Going from a completed controller at 1.0 to none gives 0.0 and dismissed, so both
  // kinds of listener run.
  const double oldValue = value();
  const AnimationStatus oldStatus = status();
  detach();
  parent_ = parent;
  if (parent) {
    valueId_ = parent->addListener([this] { notifyListeners(); });
    statusId_ = parent->addStatusListener([this](AnimationStatus s) { notifyStatus(s); });
  }
  if (value() != oldValue) notifyListeners();
  if (status() != oldStatus) notifyStatus(status());
}

// Without a parent the proxy reads as an animation at rest at its start, which is what a route
// with nothing above it sees in its secondary animation.
double AnimationProxy::value() const {
  const auto p = parent_.lock();
  return p ? p->value() : 0.0;
}

AnimationStatus AnimationProxy::status() const {
  const auto p = parent_.lock();
  return p ? p->status() : AnimationStatus::dismissed;
}

bool AnimationProxy::isRunning() const {
  const AnimationStatus s = status();
  return s == AnimationStatus::forward || s == AnimationStatus::reverse;
}

int AnimationProxy::addStatusListener(std::function<void(AnimationStatus)> fn, QObject* guard) {
  return statusListeners_.add(std::move(fn), guard);
}

void AnimationProxy::removeStatusListener(int id) { statusListeners_.remove(id); }

void AnimationProxy::notifyStatus(AnimationStatus status) { statusListeners_.notify(status); }

// ---- ModalBarrier ----

namespace {

class ModalBarrier : public QWidget {
 public:
  ModalBarrier(QWidget* parent, Route* route) : QWidget(parent), route_(route) {
    setObjectName(QStringLiteral("barrier"));
    setAccessibleName(route->barrierLabel());
    route->animation().addListener([this] { update(); }, this);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!route_) return;
    QColor c = route_->barrierColor();
    if (c.alpha() == 0) return;
    // The colour's own alpha is scaled by the route's progress, so an alpha of 0.5 is painted as
    // 0.25 halfway; the clamp keeps an animation that overshoots from pushing it out of range.
    c.setAlphaF(static_cast<float>(c.alphaF() * std::clamp(route_->animation().value(), 0.0, 1.0)));
    QPainter p(this);
    p.fillRect(rect(), c);
  }
  // Accepting the press keeps it from the widgets behind and makes this widget the one that gets
  // the release.
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    e->accept();
    // A leaving route is no longer current, so a second click during its exit does not pop the
    // page below. The pop goes through maybePop(), where a pop entry can refuse it.
    if (route_ && route_->barrierDismissible() && rect().contains(e->position().toPoint()) && route_->isCurrent())
      route_->navigator()->maybePop();
  }

 private:
  QPointer<Route> route_;
};

}  // namespace

// ---- RouteScope ----

void RouteScope::resizeEvent(QResizeEvent*) {
  for (QObject* o : children()) {
    if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow()) w->setGeometry(rect());
  }
}

// ---- Route ----

Route::Route() = default;

Route::~Route() {
  if (!disposed_) dispose();
}

bool Route::isCurrent() const { return navigator_ && navigator_->currentRoute() == this; }

bool Route::isFirst() const {
  if (!navigator_) return false;
  for (const auto& r : navigator_->history_) {
    if (!r->popping_) return r.get() == this;
  }
  return false;
}

bool Route::isActive() const {
  if (!navigator_ || popping_ || disposed_) return false;
  for (const auto& r : navigator_->history_) {
    if (r.get() == this) return true;
  }
  return false;
}

void Route::setOffstage(bool offstage) {
  if (offstage_ == offstage) return;
  offstage_ = offstage;
  if (navigator_) navigator_->updateVisibility();
}

Route* Route::of(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (const auto* scope = dynamic_cast<const RouteScope*>(w)) return scope->route();
  }
  return nullptr;
}

bool Route::canTransitionTo(Route*) const { return true; }
bool Route::canTransitionFrom(Route*) const { return true; }

// Entries are borrowed, not owned, and each is listed once. They stack on top of the page: a pop
// takes the newest one instead of the route.
void Route::addLocalHistoryEntry(LocalHistoryEntry* entry) {
  if (!entry || std::find(localHistory_.begin(), localHistory_.end(), entry) != localHistory_.end()) return;
  localHistory_.push_back(entry);
}

bool Route::impliesAppBarDismissal() const {
  if (!isFirst()) return true;
  return std::any_of(localHistory_.begin(), localHistory_.end(),
                     [](const LocalHistoryEntry* e) { return e->impliesAppBarDismissal(); });
}

void Route::removeLocalHistoryEntry(LocalHistoryEntry* entry) {
  const auto it = std::find(localHistory_.begin(), localHistory_.end(), entry);
  if (it == localHistory_.end()) return;
  localHistory_.erase(it);
  // A copy: the removal may destroy the entry.
  if (auto fn = entry->onRemove_) fn();
}

void Route::registerPopEntry(PopEntry* entry) {
  if (entry && std::find(popEntries_.begin(), popEntries_.end(), entry) == popEntries_.end())
    popEntries_.push_back(entry);
}

void Route::unregisterPopEntry(PopEntry* entry) {
  popEntries_.erase(std::remove(popEntries_.begin(), popEntries_.end(), entry), popEntries_.end());
}

// Local history comes first, so an open entry can be closed even when a pop entry would refuse to
// let the page go. The first route answers bubble, which makes maybePop() return false and leaves
// the event to whatever encloses the navigator.
RoutePopDisposition Route::popDisposition() const {
  if (hasLocalHistory()) return RoutePopDisposition::pop;
  for (const PopEntry* e : popEntries_) {
    if (!e->canPop()) return RoutePopDisposition::doNotPop;
  }
  return isFirst() ? RoutePopDisposition::bubble : RoutePopDisposition::pop;
}

void Route::onPopInvoked(bool didPop, const QVariant& result) {
  // A handler may pop or unregister entries: walk a copy.
  const std::vector<PopEntry*> copy = popEntries_;
  for (PopEntry* e : copy) {
    if (std::find(popEntries_.begin(), popEntries_.end(), e) != popEntries_.end()) e->onPopInvoked(didPop, result);
  }
}

std::shared_ptr<AnimationController> Route::createAnimationController() {
  AnimationController::Options o;
  o.duration = transitionDuration();
  o.reverseDuration = reverseTransitionDuration();
  return std::make_shared<AnimationController>(this, o);
}

// navigator_ must be set before this runs. The controller comes first because the barrier and the
// builders may use the animation, and the barrier is made before the page so that it lies under
// it.
void Route::install() {
  controller_ = createAnimationController();
  animation_.setParent(controller_);
  controller_->addStatusListener([this](AnimationStatus s) { handleStatusChanged(s); }, this);
  scope_ = new RouteScope(navigator_);
  if (navigator_->overlay_) navigator_->overlay_->raise();
  scope_->route_ = this;
  scope_->setObjectName(name_.isEmpty() ? QStringLiteral("route") : name_);
  scope_->setGeometry(navigator_->rect());
  if (barrierColor().alpha() > 0 || barrierDismissible()) {
    barrier_ = new ModalBarrier(scope_, this);
    barrier_->setGeometry(scope_->rect());
    barrier_->show();
  }
  page_ = buildPage(scope_);
  QWidget* transition = buildTransitions(scope_, page_);
  if (transition && transition->parentWidget() != scope_) transition->setParent(scope_);
  if (transition) {
    transition->setGeometry(scope_->rect());
    transition->show();
  }
  scope_->show();
  scope_->raise();
}

void Route::didPush() { controller_->forward(); }

void Route::didAdd() { controller_->setValue(1.0); }

bool Route::takeLocalHistory() {
  if (localHistory_.empty()) return false;
  // Taken off the list before its callback runs, so a callback that removes the same entry finds
  // nothing to do.
  LocalHistoryEntry* entry = localHistory_.back();
  localHistory_.pop_back();
  if (auto fn = entry->onRemove_) fn();
  return true;
}

bool Route::didPop(const QVariant&) {
  if (takeLocalHistory()) return false;
  controller_->reverse();
  return true;
}

void Route::didComplete(const QVariant& result) {
  completer_.complete(result);
  // The callbacks are moved out first, so one that registers another does not change the list
  // being walked.
  const auto listeners = std::move(completion_);
  completion_.clear();
  for (const auto& fn : listeners) fn(result);
}

void Route::didPopNext(Route* next) { updateSecondary(next); }

void Route::didChangeNext(Route* next) { updateSecondary(next); }

void Route::didChangePrevious(Route*) {}

void Route::updateSecondary(Route* next) {
  // The secondary animation follows the controller of the route above, but only if both routes
  // agree to move together; otherwise it rests at 0.
  if (next && next->controller_ && canTransitionTo(next) && next->canTransitionFrom(this)) {
    secondary_.setParent(next->controller_);
  } else {
    secondary_.setParent(nullptr);
  }
}

// The end of the exit animation is where a popped route gets finalized. Other changes matter too:
// an arrival that completes may hide the routes below, and the start of an exit shows them again.
void Route::handleStatusChanged(AnimationStatus status) {
  if (!navigator_) return;
  if (status == AnimationStatus::dismissed && popping_) navigator_->finalizeRoute(this);
  navigator_->updateVisibility();
}

void Route::dispose() {
  disposed_ = true;
  // A route that goes without a pop fails its task as abandoned; that is
  // its caller's to see, not a failure to log.
  completer_.task().ignoreFailure();
  tasks_.cancel();
  secondary_.release();
  animation_.release();
  if (controller_) controller_->stop();
  delete scope_;
  scope_ = nullptr;
  barrier_ = nullptr;
}

// ---- Navigator ----

Navigator::Navigator(QWidget* parent) : View(parent) { setFocusPolicy(Qt::ClickFocus); }

Navigator::~Navigator() {
  // Set first, so that updateVisibility() and pending finalize callbacks do nothing while the
  // routes are torn down.
  destroying_ = true;
  // Newest first, as they were stacked; each goes without being popped.
  while (!history_.empty()) {
    std::unique_ptr<Route> r = std::move(history_.back());
    history_.pop_back();
    r->dispose();
  }
}

Navigator* Navigator::maybeOf(const QWidget* context) {
  for (const QWidget* w = context; w; w = w->parentWidget()) {
    if (auto* n = dynamic_cast<const Navigator*>(w)) return const_cast<Navigator*>(n);
  }
  return nullptr;
}

Navigator* Navigator::rootOf(const QWidget* context) {
  Navigator* found = nullptr;
  for (const QWidget* w = context; w; w = w->parentWidget()) {
    if (auto* n = dynamic_cast<const Navigator*>(w)) found = const_cast<Navigator*>(n);
  }
  return found ? found : root();
}

Navigator* Navigator::root() { return rootNavigatorSlot().data(); }
void Navigator::setRoot(Navigator* navigator) { rootNavigatorSlot() = navigator; }

namespace {

// Keyboard focus follows the shown route when it was inside this navigator.
bool focusIsIn(const QWidget* widget) {
  const QWidget* f = QApplication::focusWidget();
  return f && widget && (f == widget || widget->isAncestorOf(f));
}

void focusScope(Route* route) {
  if (route && route->scope()) {
    route->scope()->setFocusPolicy(Qt::ClickFocus);
    route->scope()->setFocus(Qt::OtherFocusReason);
  }
}

// The first control Tab reaches in `scope`: its widgets follow it in the
// window's chain, as it was made before them or moved in with them.
QWidget* firstStopIn(QWidget* scope) {
  QWidget* const top = scope->window();
  // The focus chain is a ring through the whole window, so the walk ends at the window or on
  // coming back to the scope, and widgets of other routes on the way are skipped.
  for (QWidget* w = scope->nextInFocusChain(); w && w != top && w != scope; w = w->nextInFocusChain()) {
    if (!scope->isAncestorOf(w)) continue;
    if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isVisible() && w->isEnabled()) return w;
  }
  return nullptr;
}

// A page opened by the keys gives them to its first control, with its
// ring, once it has built its controls (its bar comes after its body),
// unless one of its own took them meanwhile.
void focusFirstControlLater(Route* route) {
  QPointer<QWidget> scope = route ? route->scope() : nullptr;
  if (!scope) return;
  // The timer has the scope as its context, so it does not fire once the route's widgets are gone.
  QTimer::singleShot(0, scope.data(), [scope] {
    if (!scope || !scope->isVisible() || QApplication::focusWidget() != scope.data()) return;
    if (!FocusMovedByKey::instance().moved()) return;
    if (QWidget* first = firstStopIn(scope)) first->setFocus(Qt::TabFocusReason);
  });
}

}  // namespace

// `route` belongs to the history from here on, and the returned task completes with the result
// given to the pop. The focus is read before install(), because building the route can already
// move it.
Task<QVariant> Navigator::push(Route* route) {
  const bool hadFocus = focusIsIn(this);
  // What had the keys opened the route: they go back there when it pops.
  if (hadFocus) route->opener_ = FocusSpot::of(QApplication::focusWidget());
  route->navigator_ = this;
  history_.emplace_back(route);
  route->install();
  Task<QVariant> result = route->popped();
  route->didPush();
  relink();
  updateVisibility();
  // A field of the new route that took the keys as it showed keeps them.
  if (hadFocus && !focusIsIn(route->scope_)) {
    focusScope(route);
    focusFirstControlLater(route);
  }
  return result;
}

void Navigator::addInitialRoute(Route* route) {
  route->navigator_ = this;
  history_.emplace_back(route);
  route->install();
  route->didAdd();
  relink();
  updateVisibility();
}

Route* Navigator::currentRoute() const {
  for (auto it = history_.rbegin(); it != history_.rend(); ++it) {
    if (!(*it)->popping_) return it->get();
  }
  return nullptr;
}

std::vector<Route*> Navigator::routes() const {
  std::vector<Route*> out;
  for (const auto& r : history_) out.push_back(r.get());
  return out;
}

void Navigator::pop(const QVariant& result) {
  Route* r = currentRoute();
  if (!r) return;
  // Before the pop starts: a leaving page shown by its image loses focus.
  const bool hadFocus = r->scope_ && focusIsIn(r->scope_);
  if (!r->didPop(result)) return;
  r->popping_ = true;
  // Clicks pass through the leaving page to the one below during the exit.
  if (r->scope_) r->scope_->setAttribute(Qt::WA_TransparentForMouseEvents);
  r->didComplete(result);
  Route* below = nullptr;
  // Finds the nearest route under this one that stays: in A, B (leaving), C with C popped, it is
  // A.
  for (std::size_t i = 0; i < history_.size(); ++i) {
    if (history_[i].get() == r) break;
    if (!history_[i]->popping_) below = history_[i].get();
  }
  // didPopNext() gets the leaving route, so the page below can keep following its controller as it
  // runs back.
  if (below) below->didPopNext(r);
  // An animation that ended inside didPop() reported dismissed before popping_ was set, so the
  // status handler did not finalize the route; this does. A second request does nothing, since its
  // callback then finds no such route.
  if (r->controller_ && r->controller_->isDismissed()) finalizeRoute(r);
  updateVisibility();
  if (!hadFocus) return;
  QWidget* opener = r->opener_.control();
  if (below && opener && below->scope_ && below->scope_->isAncestorOf(opener) && opener->isVisible() &&
      opener->isEnabled() && opener->focusPolicy() != Qt::NoFocus) {
    opener->setFocus(Qt::OtherFocusReason);
    return;
  }
  // The opener was built again meanwhile (a theme or language change
  // rebuilds the page): a keyboard user's keys go to what stands at its
  // place, with its ring, not to the page where nothing shows them. The
  // leaving page still lies over it.
  if (below && below->scope_ && FocusMovedByKey::instance().moved()) {
    QWidget* stand = r->opener_.target(true);
    if (stand && below->scope_->isAncestorOf(stand)) {
      stand->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
  focusScope(below);
}

// True means the request was dealt with, also when a pop entry refused it, so a caller must not
// read it as a pop.
bool Navigator::maybePop(const QVariant& result) {
  Route* r = currentRoute();
  if (!r) return false;
  switch (r->popDisposition()) {
    case RoutePopDisposition::pop:
      pop(result);
      r->onPopInvoked(true, result);
      return true;
    case RoutePopDisposition::doNotPop: r->onPopInvoked(false, result); return true;
    case RoutePopDisposition::bubble: return false;
  }
  return false;
}

// Counts the routes that are not leaving and does not ask the pop entries, so maybePop() may still
// refuse.
bool Navigator::canPop() const {
  int active = 0;
  for (const auto& r : history_) active += r->popping_ ? 0 : 1;
  const Route* current = currentRoute();
  return active > 1 || (current && current->hasLocalHistory());
}

// Takes the route out with no exit animation and no result: its completion callbacks do not run,
// and its task ends as abandoned in dispose().
void Navigator::removeRoute(Route* route) {
  const auto it = std::find_if(history_.begin(), history_.end(), [route](const auto& r) { return r.get() == route; });
  if (it == history_.end()) return;
  route->popping_ = true;
  finalizeRoute(route);
}

void Navigator::finalizeRoute(Route* route) {
  // Not from inside the route's own tick or event handler: at the end of
  // this frame.
  QPointer<Route> guard(route);
  FrameScheduler::instance().addPostFrameCallback(
      [this, guard](Duration) {
        if (!guard || destroying_) return;
        const auto it =
            std::find_if(history_.begin(), history_.end(), [&](const auto& r) { return r.get() == guard.data(); });
        if (it == history_.end()) return;
        std::unique_ptr<Route> owned = std::move(*it);
        history_.erase(it);
        // Neighbours are relinked before the route is disposed, so their pointers and secondary
        // animations let go of it while it still exists.
        relink();
        owned->dispose();
        owned.reset();
        updateVisibility();
      },
      this);
}

// Only routes whose neighbour changed are told. When B goes from A, B, C, A gets C as next and C
// gets A as previous, and A's secondary animation may move on to C's controller.
void Navigator::relink() {
  for (std::size_t i = 0; i < history_.size(); ++i) {
    Route* r = history_[i].get();
    Route* prev = i > 0 ? history_[i - 1].get() : nullptr;
    Route* next = i + 1 < history_.size() ? history_[i + 1].get() : nullptr;
    if (r->previous_ != prev) {
      r->previous_ = prev;
      r->didChangePrevious(prev);
    }
    if (r->next_ != next) {
      r->next_ = next;
      r->didChangeNext(next);
    }
  }
}

// Walks from the top down. A route covers those below only when it is opaque, on stage, not
// leaving and fully arrived. With three opaque pages, while C slides in over A and B, B stays
// visible and hides A; when C completes, B is hidden too.
void Navigator::updateVisibility() {
  if (destroying_) return;
  bool covered = false;
  for (auto it = history_.rbegin(); it != history_.rend(); ++it) {
    Route* r = it->get();
    if (!r->scope_) continue;
    const bool visible = !covered && !r->offstage_;
    if (r->scope_->isVisibleTo(this) != visible) r->scope_->setVisible(visible);
    if (!r->popping_ && !r->offstage_ && r->opaque() && r->animation_.isCompleted()) covered = true;
  }
}

void Navigator::didStartUserGesture() {
  // Gestures can overlap, so the flag falls only when the last one stops: two starts and one stop
  // leave it true. An extra stop is held at 0 rather than going negative.
  ++gestureCount_;
  userGesture_.setValue(true);
}

void Navigator::didStopUserGesture() {
  gestureCount_ = std::max(0, gestureCount_ - 1);
  userGesture_.setValue(gestureCount_ > 0);
}

void Navigator::resizeEvent(QResizeEvent*) {
  for (const auto& r : history_) {
    if (r->scope_) r->scope_->setGeometry(rect());
  }
  if (overlay_) overlay_->setGeometry(rect());
}

namespace {

// Over the whole navigator, yet only where its children are: presses
// elsewhere reach the routes below.
class NavigatorOverlayLayer : public QWidget {
 public:
  explicit NavigatorOverlayLayer(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("navigatorOverlay"));
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
  }

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::ChildAdded || e->type() == QEvent::ChildRemoved) {
      auto* child = static_cast<QChildEvent*>(e)->child();
      if (child->isWidgetType()) {
        if (e->type() == QEvent::ChildAdded) child->installEventFilter(this);
        // After the event: a child being added is not set up yet.
        QMetaObject::invokeMethod(this, [this] { follow(); }, Qt::QueuedConnection);
        follow();
      }
    }
    return QWidget::event(e);
  }
  bool eventFilter(QObject* watched, QEvent* e) override {
    switch (e->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
        if (watched->parent() == this) follow();
        break;
      default: break;
    }
    return false;
  }

 private:
  void follow() {
    QRegion covered;
    for (QObject* o : children()) {
      auto* w = qobject_cast<QWidget*>(o);
      // isHidden() is the child's own flag. isVisible() would be false for every child while the
      // layer is hidden, and the layer could then never show again.
      if (w && !w->isHidden()) covered += w->geometry();
    }
    if (covered.isEmpty()) {
      hide();
      return;
    }
    setMask(covered);
    show();
    raise();
  }
};

}  // namespace

QWidget* Navigator::overlayLayer() {
  if (!overlay_) {
    overlay_ = new NavigatorOverlayLayer(this);
    overlay_->setGeometry(rect());
  }
  return overlay_;
}

void Navigator::keyPressEvent(QKeyEvent* event) {
  const bool back = (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) ||
                    (event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier) ||
                    event->key() == Qt::Key_Back;
  // With nothing to pop here the key is ignored and Qt offers it to the parent, so a nested
  // navigator hands Back to the one around it.
  if (back && maybePop()) {
    event->accept();
    return;
  }
  event->ignore();
}

void Navigator::mousePressEvent(QMouseEvent* event) {
  // The press is only claimed here, so that the release comes to this widget; the pop waits for
  // the release.
  if (event->button() == Qt::BackButton && canPop()) {
    event->accept();
    return;
  }
  event->ignore();
}

void Navigator::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::BackButton && maybePop()) {
    event->accept();
    return;
  }
  event->ignore();
}

}  // namespace quorvex::ui
