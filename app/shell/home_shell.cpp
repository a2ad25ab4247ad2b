#include "app/shell/home_shell.h"

#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/navigation/navigation_bar.h"
#include "app/ui_toolkit/navigation/navigation_dock.h"
#include "app/ui_toolkit/rows/animated_visibility.h"
#include "app/ui_toolkit/theme.h"

#include <QEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace quorvex {

HomeShell::HomeShell(QWidget* body, QWidget* parent)
    : ui::View(parent),
      body_(body),
      inset_(new ui::BottomInsetScope(body, 0)),
      bar_(new ui::NavigationBar(this)),
      dock_(new ui::NavigationDock(this)) {
  body_->setParent(this);
  barVisibility_ = ui::AnimatedVisibility::bottomNavigation(false, bar_, this);
  dockVisibility_ = ui::AnimatedVisibility::bottomNavigation(false, dock_, this);
  bar_->onSelected = [this](int i) { handleToPage(i); };
  dock_->onSelected = [this](int i) { handleToPage(i); };
  body_->lower();
  syncOpaque();
}

// It fills all of itself with the page colour: what lies under it is left
// unpainted (the window, the home page and the sidebar's frame each fill
// the same colour).
void HomeShell::syncOpaque() {
  setAttribute(Qt::WA_OpaquePaintEvent, ui::colorScheme(this)->surface.alpha >= 1);
}

void HomeShell::dependenciesChanged() {
  syncOpaque();
  ui::View::dependenciesChanged();
}

void HomeShell::handleToPage(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size()) || !onToPage) return;
  onToPage(items_[static_cast<std::size_t>(index)].key);
}

void HomeShell::setItems(std::vector<HomeShellItem> items, int currentIndex) {
  items_ = std::move(items);
  std::vector<ui::NavigationDestination> barItems;
  std::vector<ui::NavigationDockDestination> dockItems;
  for (const auto& i : items_) {
    barItems.push_back({i.glyph, i.title});
    dockItems.push_back({i.glyph, i.title});
  }
  bar_->setDestinations(std::move(barItems));
  bar_->setSelectedIndex(currentIndex);
  dock_->setDestinations(std::move(dockItems));
  dock_->setSelectedIndex(currentIndex);
  place();
}

bool HomeShell::barShown() const { return barVisibility_->isShown(); }
bool HomeShell::dockShown() const { return dockVisibility_->isShown(); }

void HomeShell::setLayout(bool mobile, bool floating) {
  mobile_ = mobile;
  floating_ = floating;
  barVisibility_->setShown(mobile && !floating);
  dockVisibility_->setShown(mobile && floating);
  // Pages under the dock keep their last rows clear of it.
  inset_->setInset(mobile && floating ? ui::NavigationDock::insetOf(this) : 0.0);
  place();
}

void HomeShell::place() {
  const ui::BoxConstraints c{static_cast<double>(width()), static_cast<double>(width()), 0, ui::BoxConstraints::kInfinity};
  const int barH = static_cast<int>(std::ceil(barVisibility_->measure(c).height()));
  const int dockH = static_cast<int>(std::ceil(dockVisibility_->measure(c).height()));
  const int bodyH = std::max(0, height() - barH);
  body_->setGeometry(0, 0, width(), bodyH);
  barVisibility_->setGeometry(0, bodyH, width(), barH);
  // A dock on its way out (the window widened past phone form) keeps the
  // width it left at, centred: its pill's shadow is blurred once for that
  // size, not again for each width a resize passes while it fades.
  const bool leaving = !dockVisibility_->isShown() && dockVisibility_->isVisible() && dockVisibility_->value() > 0;
  if (!leaving || leavingWidth_ <= 0) leavingWidth_ = width();
  const int dockW = leaving ? leavingWidth_ : width();
  dockVisibility_->setGeometry((width() - dockW) / 2, bodyH - dockH, dockW, dockH);
  dockVisibility_->raise();
  // The dock's band is as wide as the window, but only the pill (with its
  // bleed, which holds the hit slop) is the dock's: presses and wheel turns
  // beside it reach the page drawn there. Masked by columns, so the pill
  // sliding in and out keeps its whole height.
  const QRectF pill = dock_->pillRect();
  const double bleed = ui::FloatingNavigationBar::kBleed;
  const int left = static_cast<int>(std::floor(pill.left() - bleed));
  const int right = static_cast<int>(std::ceil(pill.right() + bleed));
  dockVisibility_->setMask(QRegion(std::max(0, left), 0, std::max(0, std::min(dockW, right) - std::max(0, left)),
                                   std::max(1, dockH)));
}

bool HomeShell::event(QEvent* event) {
  // Shown again after a cover: the bar's and dock's motions went on unseen.
  if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) place();
  return ui::View::event(event);
}

void HomeShell::resizeEvent(QResizeEvent* event) {
  ui::View::resizeEvent(event);
  place();
}

void HomeShell::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), ui::colorScheme(this)->surface.toQColor());
}

}  // namespace quorvex
