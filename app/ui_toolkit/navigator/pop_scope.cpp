#include "app/ui_toolkit/navigator/pop_scope.h"

#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/navigator/deferred_push.h"

#include <QEvent>
#include <QWidget>

namespace quorvex::ui {

// ---- PopGuard ----

PopGuard::PopGuard(QWidget* page, LeaveCheck leaveCheck, AfterPop afterPop)
    : QObject(page), page_(page), leaveCheck_(std::move(leaveCheck)), afterPop_(std::move(afterPop)) {
  page->installEventFilter(this);
  attach();
}

PopGuard::~PopGuard() {
  if (route_) route_->unregisterPopEntry(this);
}

void PopGuard::attach() {
  Route* route = page_ ? Route::of(page_) : nullptr;
  if (route == route_) return;
  if (route_) route_->unregisterPopEntry(this);
  route_ = route;
  if (route_) route_->registerPopEntry(this);
}

bool PopGuard::eventFilter(QObject* watched, QEvent* event) {
  if (watched == page_ && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)) attach();
  return false;
}

bool PopGuard::canPop() const {
  if (!leaveCheck_) return true;
  // Back first takes the route's local history entries.
  return route_ && route_->hasLocalHistory();
}

void PopGuard::onPopInvoked(bool didPop, const QVariant&) {
  if (didPop || !leaveCheck_ || !route_ || !page_) return;
  Navigator* nav = route_->navigator();
  if (!nav) return;
  if (route_->hasLocalHistory()) {
    nav->pop();
    return;
  }
  QPointer<PopGuard> guard(this);
  leaveCheck_(page_).then([guard](const Task<bool>& answer) {
    if (!guard || !guard->page_ || !guard->route_ || answer.hasError() || !answer.result()) return;
    Route* route = guard->route_;
    if (!route->isCurrent() || !route->navigator()) return;
    route->navigator()->pop();
    if (guard->afterPop_) guard->afterPop_().ignoreFailure();
  });
}

// ---- BackLayerScope ----

BackLayerScope::BackLayerScope(QWidget* owner, std::function<void()> onClose)
    : QObject(owner), owner_(owner), onClose_(std::move(onClose)) {
  owner->installEventFilter(this);
  refresh();
}

BackLayerScope::~BackLayerScope() {
  ++generation_;  // a registration still to come never happens
  detachEntry();
}

bool BackLayerScope::eventFilter(QObject* watched, QEvent* event) {
  if (watched == owner_ && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)) refresh();
  return false;
}

void BackLayerScope::refresh() {
  if (!owner_) return;
  Route* route = Route::of(owner_);
  // The watch stays with the owner, which outlives this scope (a closed
  // search drops its scope while the page stays): the call checks it.
  const auto activity = Scope<PageActivity>::watch(owner_, this, [self = QPointer<BackLayerScope>(this)] {
    if (self) self->refresh();
  });
  const bool active = activity ? activity->active : true;
  if (seen_ && route == route_ && active == active_) return;
  seen_ = true;
  detachEntry();
  route_ = route;
  active_ = active;
  const int generation = ++generation_;
  QPointer<BackLayerScope> self(this);
  FrameScheduler::instance().addPostFrameCallback(
      [self, generation](Duration) {
        if (!self || generation != self->generation_ || !self->owner_) return;
        if (self->active_ && self->route_) {
          // The layer closes itself (its search field has its own close):
          // no back arrow for it.
          self->entry_ = std::make_unique<LocalHistoryEntry>(
              [s = self] {
                if (s) s->handleRemove();
              },
              false);
          self->route_->addLocalHistoryEntry(self->entry_.get());
        } else if (!self->active_ && self->onClose_) {
          self->onClose_();
        }
      },
      this);
}

void BackLayerScope::handleRemove() {
  // The route took the entry (Back): the layer closes, unless this scope
  // removed it itself.
  // (The route runs a copy of the removal, so the entry may go here.)
  std::unique_ptr<LocalHistoryEntry> gone = std::move(entry_);
  if (removing_ || !owner_) return;
  if (onClose_) onClose_();
}

void BackLayerScope::detachEntry() {
  if (!entry_) return;
  std::unique_ptr<LocalHistoryEntry> entry = std::move(entry_);
  removing_ = true;
  if (route_) route_->removeLocalHistoryEntry(entry.get());
  removing_ = false;
}

}  // namespace quorvex::ui
