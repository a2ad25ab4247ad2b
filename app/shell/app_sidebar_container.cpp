#include "app/shell/app_sidebar_container.h"

#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/rows/animated_visibility.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/theme.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>

#include <cmath>

namespace quorvex {

AppSidebarContainer::AppSidebarContainer(QWidget* content, QWidget* parent)
    : ui::View(parent), content_(content), sidebar_(new ui::NavigationSidebar(this)) {
  content_->setParent(this);
  settled_ = new ui::SettledWidthScope(content_, 0);
  visibility_ = ui::AnimatedVisibility::sidebar(true, sidebar_, this);
  sidebar_->onSelected = [this](int i) { select(i); };
  sidebar_->onWidthChanged = [this] { place(); };
  apply();
  syncOpaque();
}

// Without the blur it fills all of itself with the page colour (the
// content, filled the same, is left out of that fill by Qt).
void AppSidebarContainer::syncOpaque() {
  setAttribute(Qt::WA_OpaquePaintEvent, !blur_ && ui::colorScheme(this)->surface.alpha >= 1);
}

void AppSidebarContainer::dependenciesChanged() {
  syncOpaque();
  ui::View::dependenciesChanged();
}

void AppSidebarContainer::setDestinations(std::vector<ui::SidebarDestination> destinations, int currentIndex) {
  sidebar_->setDestinations(std::move(destinations));
  sidebar_->setSelectedIndex(currentIndex);
}

void AppSidebarContainer::setViewMode(SidebarViewMode mode) {
  mode_ = mode;
  apply();
}

void AppSidebarContainer::setExpandedSetting(bool expanded) {
  expandedSetting_ = expanded;
  apply();
}

void AppSidebarContainer::setBlur(std::optional<double> blur) {
  blur_ = blur;
  syncOpaque();
  update();
}

void AppSidebarContainer::apply() {
  const bool desktop = mode_ == SidebarViewMode::desktop;
  visibility_->setShown(mode_ != SidebarViewMode::mobile);
  // Only the desktop mode expands in place and keeps the setting; the
  // others keep the setting's value but show the rail collapsed.
  if (desktop) {
    QPointer<AppSidebarContainer> self(this);
    sidebar_->setOnToggle([self] {
      if (!self) return;
      const bool next = !self->expandedSetting_;
      if (self->onExpandedChanged) self->onExpandedChanged(next);
    });
  } else {
    sidebar_->setOnToggle(nullptr);
  }
  sidebar_->setExpanded(desktop && expandedSetting_);
  place();
}

void AppSidebarContainer::select(int index) {
  // Keyboard focus in the sidebar stays there when the page changes.
  QWidget* focus = QApplication::focusWidget();
  QPointer<QWidget> keep(focus && sidebar_->isAncestorOf(focus) ? focus : nullptr);
  if (onSelected) onSelected(index);
  if (!keep) return;
  ui::FrameScheduler::instance().addPostFrameCallback([keep](ui::Duration) {
    if (keep && keep->isVisible() && keep->focusPolicy() != Qt::NoFocus) keep->setFocus(Qt::OtherFocusReason);
  }, this);
}

void AppSidebarContainer::place() {
  // The rail's own width while shown, collapsing with the visibility motion.
  const ui::BoxConstraints c{0, ui::BoxConstraints::kInfinity, 0, static_cast<double>(height())};
  const int side = static_cast<int>(std::ceil(visibility_->measure(c).width()));
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const QRect oldSide = visibility_->geometry();
  const QRect oldContent = content_->geometry();
  // Where the content's width ends once the rail's motions do, told before
  // the content is resized (its views choose their form by it).
  const int settledSide = visibility_->isShown() ? static_cast<int>(std::ceil(sidebar_->settledWidth())) : 0;
  settled_->setWidth(std::max(0, width() - settledSide - (settledSide > 0 ? 1 : 0)));
  visibility_->setGeometry(rtl ? width() - side : 0, 0, side, height());
  // A hairline divider on the sidebar's end edge.
  const int divider = side > 0 ? 1 : 0;
  // While the rail narrows or leaves, the content takes at once the width it
  // will have after: it slides with the rail's edge, its far side out of the
  // window for the moment, rather than being laid out again at every frame.
  const int room = std::max(0, width() - side - divider);
  const int contentWidth = std::max(room, static_cast<int>(settled_->get().value));
  content_->setGeometry(rtl ? width() - side - divider - contentWidth : side + divider, 0, contentWidth, height());
  if (!reportQueued_) {
    reportQueued_ = true;
    QPointer<AppSidebarContainer> self(this);
    ui::FrameScheduler::instance().addPostFrameCallback([self](ui::Duration) {
      if (self) self->reportSideWidth();
    }, this);
  }
  // What this paints itself (the rail's fill and the divider) moves only
  // with the two children; each repaints its own area when it moves.
  if (visibility_->geometry() != oldSide || content_->geometry() != oldContent)
    update(sideAndDivider(oldSide) | sideAndDivider(visibility_->geometry()));
}

QRect AppSidebarContainer::sideAndDivider(const QRect& side) const {
  if (side.width() <= 0) return {};
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // The divider's column on the end edge, one pixel of slack for it.
  return (rtl ? side.adjusted(-2, 0, 0, 0) : side.adjusted(0, 0, 2, 0)) & QRect(0, 0, width(), height());
}

void AppSidebarContainer::reportSideWidth() {
  reportQueued_ = false;
  // The rail and its divider.
  const int side = visibility_->width();
  if (onSideWidth) onSideWidth(side > 0 ? side + 1 : 0);
}

bool AppSidebarContainer::event(QEvent* event) {
  // The visibility motion asks for a new layout on each of its frames; a
  // hidden home (a page over the whole window covers it) is not told, so
  // the motion's end is laid out when it shows again.
  if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) place();
  return ui::View::event(event);
}

void AppSidebarContainer::resizeEvent(QResizeEvent* event) {
  ui::View::resizeEvent(event);
  place();
}

void AppSidebarContainer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const ui::ColorSchemePtr s = ui::colorScheme(this);
  if (!blur_) p.fillRect(rect(), s->surface.toQColor());
  const QRect side = visibility_->geometry();
  if (side.width() <= 0) return;
  ui::Color chrome = ui::chromeSurface(*s);
  if (blur_) chrome = chrome.withAlpha(chrome.alpha * std::clamp(*blur_, 0.0, 1.0));
  p.fillRect(side, chrome.toQColor());
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  p.fillRect(QRect(rtl ? side.left() - 1 : side.right() + 1, 0, 1, height()), s->outlineVariant.toQColor());
}

}  // namespace quorvex
