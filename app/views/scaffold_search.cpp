// The search in the bar: opening and closing it with its motion, where it
// starts from, and the Ctrl+F shortcut.
#include "app/views/scaffold.h"

#include <QApplication>

#include "app/ui_toolkit/forms/focus_node.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/navigator/deferred_push.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/tonal/tonal_metrics.h"
#include "app/views/bar_search.h"
#include "app/views/search_motion.h"

#include <QKeyEvent>

namespace quorvex::views {

BarSearchLayer* Scaffold::barSearchLayer() const { return static_cast<BarSearchLayer*>(layer_.data()); }
KeywordStrip* Scaffold::keywordStrip() const { return static_cast<KeywordStrip*>(strip_.data()); }

SearchMotion& Scaffold::searchMotion() {
  if (!motion_) {
    motion_ = std::make_unique<SearchMotion>(this);
    motion_->addStatusListener(
        [this](ui::AnimationStatus status) {
          if (status != ui::AnimationStatus::completed) return;
          const bool shown = appBarState_ && appBarState_->searching();
          if (shown == searchShown_) return;
          searchShown_ = shown;
          rebuild();
        },
        this);
  }
  return *motion_;
}

bool Scaffold::searchInBar() const { return appBarState_.has_value() && !form_.dockedSearch; }

std::optional<QRectF> Scaffold::rectInBar(const QWidget* view) const {
  if (!view || !barStack_ || view->width() <= 0 || view->height() <= 0) return std::nullopt;
  // While a route moves, the bar's items may be drawn from a layer over the
  // window rather than inside the bar: measured on screen either way.
  if (view->window() != barStack_->window()) return std::nullopt;
  const QPoint at = barStack_->isAncestorOf(view)
                        ? view->mapTo(barStack_.data(), QPoint(0, 0))
                        : barStack_->mapFromGlobal(view->mapToGlobal(QPoint(0, 0)));
  return QRectF(at, QSizeF(view->size()));
}

bool Scaffold::barLaidOut() const { return barStack_ && barStack_->width() > 0 && rectInBar(leadView_).has_value(); }

std::optional<SearchOrigin> Scaffold::measureOrigin() const {
  const std::optional<QRectF> lead = rectInBar(leadView_);
  if (!lead) return std::nullopt;
  return searchOriginOf(*lead, rectInBar(searchLeadView_), rectInBar(leadingBox_), ui::sideOf(ui::TonalButtonSize::bar));
}

void Scaffold::startSearchMove() {
  const bool searching = appBarState_ && appBarState_->searching();
  searchShown_ = false;
  SearchMotion& motion = searchMotion();
  if (ui::motionDuration(this, std::chrono::seconds(1)) == ui::Duration{0}) {
    motion.jumpTo(searching);
    searchShown_ = searching;
    return;
  }
  motion.moveTo(searching, searchReturnOf(origin_, compactBar_));
}

void Scaffold::openSearch() {
  if (!appBarState_ || appBarState_->searching()) return;
  if (!openPending_) searchOpener_ = FocusReturn::fromFocus();
  if (form_.dockedSearch || !frame_) {
    if (form_.dockedSearch) searchFocus_->requestFocus();
    else openPending_ = true;  // opened once the bar stands in its window
    return;
  }
  // The origin is measured from the bar as laid out: wait for its layout.
  if (!barLaidOut()) {
    if (openPending_) return;
    openPending_ = true;
    ui::FrameScheduler::instance().addPostFrameCallback(
        [this](ui::Duration) {
          if (!openPending_) return;
          openPending_ = false;
          if (++openTries_ > 30) return;  // the bar never got laid out
          openSearch();
        },
        this);
    ui::FrameScheduler::instance().scheduleFrame();
    return;
  }
  openPending_ = false;
  origin_ = measureOrigin();
  appBarState_ = appBarState_->withQuery(QString());  // opening calls no one
  startSearchMove();
  syncBackLayer();
  rebuild();
}

void Scaffold::clearSearch() {
  query_.setText(QString());
  if (appBarState_ && appBarState_->onChanged) appBarState_->onChanged(QString());
}

void Scaffold::handleExitSearching() {
  if (!appBarState_ || !appBarState_->searching()) return;
  if (origin_ && layer_) {
    if (auto field = rectInBar(barSearchLayer()->fieldBox())) origin_ = origin_->withField(field);
  }
  clearSearch();
  // The keys go back to what opened the search, unless they are elsewhere.
  QWidget* focus = QApplication::focusWidget();
  const bool giveBack = !focus || searchFocus_->hasFocus() || (isAncestorOf(focus) && !focus->isVisible());
  searchFocus_->unfocus();
  appBarState_ = appBarState_->withQuery(std::nullopt);
  startSearchMove();
  syncBackLayer();
  rebuild();
  // The bar has its actions again after the frame: measure where the
  // search goes back to, keeping the old origin when that fails.
  if (giveBack) returnSearchFocus(std::exchange(searchOpener_, FocusReturn()), 60);
  ui::FrameScheduler::instance().addPostFrameCallback(
      [this](ui::Duration) {
        const std::optional<QRectF> field = origin_ ? origin_->field : std::nullopt;
        if (auto measured = measureOrigin()) origin_ = measured->withField(field);
      },
      this);
  ui::FrameScheduler::instance().scheduleFrame();
}

// Frame by frame until the opener (or what stands at its place) is back
// from under the closing search, at most `frames` frames; the search opened
// again meanwhile keeps the keys.
void Scaffold::returnSearchFocus(FocusReturn opener, int frames) {
  if (opener.empty() || frames <= 0) return;
  ui::FrameScheduler::instance().addPostFrameCallback(
      [this, opener, frames](ui::Duration) {
        if (appBarState_ && appBarState_->searching()) return;
        if (!opener.takeBack()) returnSearchFocus(opener, frames - 1);
      },
      this);
  ui::FrameScheduler::instance().scheduleFrame();
}

bool Scaffold::isFrontmost() const {
  auto* self = const_cast<Scaffold*>(this);
  if (!ui::PageActivityScope::isActiveOf(self)) return false;
  const QWidget* w = this;
  while (w) {
    ui::Route* route = ui::Route::of(w);
    if (!route) break;
    if (!route->isCurrent()) return false;
    const QWidget* navigator = route->navigator();
    w = navigator ? navigator->parentWidget() : nullptr;
  }
  return true;
}

bool Scaffold::handleSearchShortcut(QKeyEvent* event) {
  if (event->key() != Qt::Key_F || !(event->modifiers() & Qt::ControlModifier)) return false;
  if (!appBarState_ || sorting_ || !isVisible() || !isFrontmost()) return false;
  if (appBarState_->searching() || form_.dockedSearch) {
    searchFocus_->requestFocus();
    query_.setSelection(ui::TextSelection{0, static_cast<int>(query_.text().size())});
  } else {
    openSearch();
  }
  event->accept();
  return true;
}

bool Scaffold::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && watched && watched->isWidgetType()) {
    auto* target = static_cast<QWidget*>(watched);
    // Once per key: the first widget the key reaches inside this window.
    if (target->window() == window() && handleSearchShortcut(static_cast<QKeyEvent*>(event))) return true;
  }
  return ui::View::eventFilter(watched, event);
}

}  // namespace quorvex::views
