#include "app/shell/home_page_view.h"

#include "app/ui_toolkit/curves.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/navigator/deferred_push.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/ticker.h"
#include "app/ui_toolkit/view_moves.h"

#include <QApplication>

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quorvex {

// --- one page ----------------------------------------------------------------

FadeTabPage::FadeTabPage(QString key, std::function<QWidget*()> make, QWidget* parent)
    : ui::View(parent),
      key_(std::move(key)),
      make_(std::move(make)),
      glass_(new ui::LiquidGlassHost(this)),
      activity_(new ui::PageActivityScope(this, true)) {
  // The page's glass panes capture within the page, so that its snapshot
  // and its moves carry them along.
  glass_->show();
  dependenciesChanged();
}

void FadeTabPage::build(const std::function<QWidget*(QWidget* view)>& wrap) {
  if (!make_) return;
  const std::function<QWidget*()> make = std::move(make_);
  make_ = nullptr;
  QWidget* view = make();
  if (!view) view = new QWidget;
  view->setObjectName(key_);
  view_ = view;
  content_ = wrap(view);
  glass_->setChild(content_);
}

void FadeTabPage::rewrap(const std::function<QWidget*(QWidget* view)>& wrap) {
  if (!built()) return build(wrap);
  if (!view_) return;
  // The view and what it holds hear of their new place once, when they are
  // in it: told on the way (no parent, no scopes) the whole page builds
  // itself again twice.
  ui::ScopedRelocation relocation;
  // The view leaves the old content first: a new navigator takes it in as
  // soon as it is made, and the old one must not take it along when it goes.
  // It leaves while the old content still stands in the page, so that the
  // scopes it stood under are the app's: left from a detached navigator it
  // would seem to come from no theme, media or locale at all, and every
  // view in it would read them all again.
  view_->hide();
  view_->setParent(nullptr);
  QWidget* old = glass_->takeChild();
  if (old != view_) delete old;
  content_ = wrap(view_);
  glass_->setChild(content_);
  view_->show();
}

void FadeTabPage::dependenciesChanged() { glass_->setGlassEnabled(ui::LiquidGlassScope::of(this)); }

void FadeTabPage::setActive(bool active) {
  if (active == active_) return;
  active_ = active;
  // An inactive page runs no animations and keeps no focus. The ticker mode
  // goes first: views told of the activity read it (a live page polls only
  // while both are on).
  ui::TickerMode::setEnabled(glass_, active);
  activity_->setActive(active);
  if (!active) {
    QWidget* focus = QApplication::focusWidget();
    if (focus && glass_->isAncestorOf(focus)) focus->clearFocus();
  }
}

void FadeTabPage::sync(double delta, bool fade) {
  const bool hadPicture = !snapshot_.isNull();
  const bool same = delta == delta_ && fade == fade_;
  delta_ = delta;
  fade_ = fade;
  // A page a whole width or more away is out of sight: its picture is
  // taken once it starts to come in, not at every change of the pages.
  const bool moving = std::abs(delta) > 0.001 && std::abs(delta) < 1;
  if (!moving) {
    snapshot_ = QPixmap();
  } else if (snapshot_.isNull() && glass_->width() > 0) {
    // Drawn from a picture while it moves: no relayout or repaint of the
    // page's widgets on every frame.
    snapshot_ = glass_->grab();
  }
  // Live exactly when there is no picture; a resize drops the picture.
  glass_->setVisible(snapshot_.isNull());
  // Only its picture is painted here; the live page repaints itself. A page
  // at rest synced again (each resize and layout change does) has nothing
  // new to show.
  if (!same || hadPicture || !snapshot_.isNull()) update();
}

void FadeTabPage::paintEvent(QPaintEvent*) {
  // A cross-fading page is painted in place by the pager's fade layer.
  if (snapshot_.isNull() || fade_) return;
  QPainter p(this);
  p.drawPixmap(0, 0, snapshot_);
}

// --- fade layer --------------------------------------------------------------

FadeLayer::FadeLayer(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

void FadeLayer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  for (const FadeTabPage* page : pages_) {
    const double d = std::abs(page->delta());
    if (!page->showsSnapshot() || d >= 1) continue;
    p.setOpacity(1 - d);
    p.drawPixmap(0, 0, page->snapshot());
  }
}

void FadeTabPage::resizeEvent(QResizeEvent* event) {
  ui::View::resizeEvent(event);
  glass_->setGeometry(rect());
  // The picture is of the old size: live until the next move takes another.
  snapshot_ = QPixmap();
  glass_->show();
}

// --- pager -------------------------------------------------------------------

HomePageView::HomePageView(QWidget* parent)
    : ui::View(parent), pager_(new ui::PagerView(this)), fadeLayer_(new FadeLayer(this)) {
  pager_->onNotification = [this](const ui::ScrollNotification& n) {
    syncPages();
    if (n.kind == ui::ScrollNotification::Kind::scrollEnd) settled();
  };
}

HomePageView::~HomePageView() = default;

std::optional<int> HomePageView::indexOf(const QString& key) const {
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].key == key) return static_cast<int>(i);
  return std::nullopt;
}

FadeTabPage* HomePageView::page(const QString& key) const {
  const auto i = indexOf(key);
  return i ? pages_[static_cast<std::size_t>(*i)] : nullptr;
}

std::vector<int> HomePageView::shownOrder() const {
  if (order_) return *order_;
  std::vector<int> identity(pages_.size());
  std::iota(identity.begin(), identity.end(), 0);
  return identity;
}

FadeTabPage* HomePageView::makePage(const HomePageEntry& entry) {
  // Built when it first comes into sight (or is the active one): a start
  // builds the page it shows, not every page of the navigation.
  auto builder = entry.builder;
  return new FadeTabPage(entry.key, [builder]() -> QWidget* { return builder ? builder() : nullptr; }, pager_);
}

QWidget* HomePageView::contentFor(const QString& key, QWidget* view) const {
  if (mobile_) return view;
  // Sub-pages opened from the page stay inside the page area.
  auto* navigator = new ui::Navigator();
  navigator->setObjectName(key + "_navigator");
  QPointer<QWidget> root(view);
  navigator->addInitialRoute(new ui::RootPageRoute([root] { return root.data(); }));
  return navigator;
}

void HomePageView::setEntries(std::vector<HomePageEntry> entries, const QString& shownKey, std::optional<bool> mobile) {
  const bool leftMobile = mobile && mobile_ && !*mobile;
  if (mobile) mobile_ = *mobile;
  std::vector<FadeTabPage*> pages;
  for (const auto& e : entries) {
    FadeTabPage* kept = nullptr;
    for (auto*& p : pages_)
      if (p && p->key() == e.key) std::swap(kept, p);
    if (!kept)
      if (const auto it = retired_.find(e.key); it != retired_.end()) {
        kept = it->second.data();
        retired_.erase(it);
      }
    pages.push_back(kept ? kept : makePage(e));
  }
  // A page whose key leaves (the phone form's tabs are not the desktop's)
  // waits out of sight and inactive for its key to come back, as it does at
  // the next crossing of the phone width: built again each time, it held
  // that frame. One per key, so the pages kept are at most one set.
  for (auto* gone : pages_)
    if (gone) {
      gone->hide();
      gone->setActive(false);
      if (QPointer<FadeTabPage>& old = retired_[gone->key()]; old != gone) {
        if (old) old->deleteLater();
        old = gone;
      }
    }
  entries_ = std::move(entries);
  pages_ = std::move(pages);
  order_.reset();
  activeKey_ = shownKey;
  // Made for the layout before it is placed: placed first, it would be
  // laid out in its old form and then again.
  if (FadeTabPage* shown = page(shownKey)) wrapForLayout(shown);
  // Laid out at the old place first, the page that stood there in the new
  // list (another form's neighbour) was shown and built for it in vain.
  rebuild(indexOf(shownKey));
  syncPages();
  if (leftMobile) ui::moveCompactPagesToTheirOpeners();
}

void HomePageView::setMobile(bool mobile) {
  if (mobile == mobile_) return;
  mobile_ = mobile;
  // The pages' navigators come and go with the layout; the pages' own
  // views stay, with their state. Only the pages in sight change now: the
  // others follow when they come into sight (rewrapping every page at a
  // breakpoint held the window for a tenth of a second and more).
  syncPages();
  // The pages the phone form opened over the whole window follow their
  // openers into the pages' navigators, beside the sidebar.
  if (!mobile) ui::moveCompactPagesToTheirOpeners();
}

void HomePageView::wrapForLayout(FadeTabPage* p) {
  if (p->built() && p->mobileContent() == mobile_) return;
  p->rewrap([this, p](QWidget* view) { return contentFor(p->key(), view); });
  p->setMobileContent(mobile_);
}

void HomePageView::setOrder(std::optional<std::vector<int>> order) {
  order_ = std::move(order);
  rebuild();
}

void HomePageView::rebuild(std::optional<int> page) {
  std::vector<QWidget*> shown;
  for (int i : shownOrder()) shown.push_back(pages_[static_cast<std::size_t>(i)]);
  pager_->setPages(shown, page ? std::optional<double>(*page) : std::nullopt);
}

void HomePageView::toPage(const QString& key, bool immediate) {
  const auto target = indexOf(key);
  if (!target) return;
  const int a = *target;
  const int r = ++requests_;
  activeKey_ = key;
  int c = std::clamp(static_cast<int>(std::round(pager_->page())), 0, std::max(0, static_cast<int>(pages_.size()) - 1));
  if (order_ && c < static_cast<int>(order_->size())) c = (*order_)[static_cast<std::size_t>(c)];
  if (order_) {
    setOrder(std::nullopt);
    pager_->jumpToPage(c);
  }
  // Already there (a swipe that settled on it): nothing to move.
  if (!mobile_ || immediate || (c == a && !pager_->isAnimating() && std::abs(pager_->page() - a) < 1e-6)) {
    pager_->jumpToPage(a);
    syncPages();
    return;
  }
  int goal = a;
  if (std::abs(a - c) > 1) {
    const int d = c < a ? a - 1 : a + 1;
    std::vector<int> order(pages_.size());
    std::iota(order.begin(), order.end(), 0);
    std::swap(order[static_cast<std::size_t>(c)], order[static_cast<std::size_t>(d)]);
    setOrder(order);
    pager_->jumpToPage(d);
  }
  const bool fade = fade_;
  const ui::Duration duration = ui::motionDuration(this, std::chrono::milliseconds(fade ? 220 : 300));
  QPointer<HomePageView> self(this);
  auto* listener = new QObject(pager_);
  // Pages follow every frame of the move.
  pager_->animateToPage(goal, duration, fade ? ui::Curves::easeInOut() : ui::Curves::easeOut(), [self, r, listener] {
    listener->deleteLater();
    // Only the newest request restores the order after its move.
    if (!self || self->requests_ != r || !self->order_) {
      if (self) self->syncPages();
      return;
    }
    self->setOrder(std::nullopt);
    self->pager_->jumpToPage(self->indexOf(self->activeKey_).value_or(0));
    self->syncPages();
  });
  ui::FrameScheduler::instance().addPersistentFrameCallback([self](ui::Duration) {
    if (self) self->syncPages();
  }, listener);
  syncPages();
}

void HomePageView::settled() {
  if (pager_->isAnimating() || pages_.empty()) return;
  const double at = pager_->page();
  const int position = static_cast<int>(std::round(at));
  const std::vector<int> order = shownOrder();
  if (std::abs(at - position) > 1e-6 || position < 0 || position >= static_cast<int>(order.size())) return;
  const QString key = pages_[static_cast<std::size_t>(order[static_cast<std::size_t>(position)])]->key();
  // Our own moves end on the active page; only a swipe ends elsewhere.
  if (key == activeKey_) return;
  activeKey_ = key;
  syncPages();
  if (onSwiped) onSwiped(key);
}

void HomePageView::syncPages() {
  // Taking a snapshot lays pending sizes out, which lands here again.
  if (syncing_) return;
  syncing_ = true;
  const double at = pager_->page();
  const std::vector<int> order = shownOrder();
  for (std::size_t pos = 0; pos < order.size(); ++pos) {
    FadeTabPage* p = pages_[static_cast<std::size_t>(order[pos])];
    const double delta = std::clamp(static_cast<double>(pos) - at, -1.0, 1.0);
    // In sight or about to be: made for the layout first.
    if (std::abs(delta) < 1 || p->key() == activeKey_) wrapForLayout(p);
    // The page coming in catches up with what changed while it was out of
    // sight before its picture is taken; the one going keeps its look (and
    // focus) in its picture.
    const bool active = p->key() == activeKey_;
    if (active) p->setActive(true);
    p->sync(delta, fade_);
    if (!active) p->setActive(false);
  }
  std::vector<FadeTabPage*> fading;
  if (fade_)
    for (int i : order)
      if (FadeTabPage* p = pages_[static_cast<std::size_t>(i)]; p->showsSnapshot() && std::abs(p->delta()) < 1)
        fading.push_back(p);
  fadeLayer_->setVisible(!fading.empty());
  fadeLayer_->setPages(std::move(fading));
  if (fadeLayer_->isVisible()) {
    fadeLayer_->raise();
    fadeLayer_->update();
  }
  syncing_ = false;
}

void HomePageView::resizeEvent(QResizeEvent* event) {
  ui::View::resizeEvent(event);
  pager_->setGeometry(rect());
  fadeLayer_->setGeometry(rect());
  syncPages();
}

}  // namespace quorvex
