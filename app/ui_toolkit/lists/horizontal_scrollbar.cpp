/*
 * Paints a draggable thumb for a ScrollController's position and turns drags back into scroll
 * offsets. The controller's notifications trigger a repaint, and thumbRect computes the thumb
 * afresh for visibility, painting and hit testing. A press stores the pointer's distance from the
 * thumb's left edge in grab_, moves use it to compute the jump, and release clears it. A set grab_
 * also marks the drag itself, which keeps the thumb shown.
 */
#include "app/ui_toolkit/lists/horizontal_scrollbar.h"

#include "app/ui_toolkit/lists/scroll_position.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "app/ui_toolkit/lists/scrollbar_geometry.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace quorvex::ui {

HorizontalScrollbar::HorizontalScrollbar(ScrollController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setAttribute(Qt::WA_TranslucentBackground);
  if (controller_) listener_ = controller_->addListener([this] { update(); }, this);
}

HorizontalScrollbar::~HorizontalScrollbar() {
  // The pointer is not owned, so a non-null controller has to outlive the bar.
  if (controller_) controller_->removeListener(listener_);
}

void HorizontalScrollbar::setAlwaysShowThumb(bool show) {
  if (show == alwaysShow_) return;
  alwaysShow_ = show;
  update();
}

void HorizontalScrollbar::placeIn(const QRect& host) {
  // QRect::bottom() is top + height − 1, hence the + 1: a host of height 100 at 0 puts the bar at
  // 86 to 99.
  setGeometry(host.left(), host.bottom() + 1 - kHitHeight, host.width(), kHitHeight);
  raise();
}

QRectF HorizontalScrollbar::thumbRect() const {
  const ScrollPosition* p = controller_ ? controller_->position() : nullptr;
  // No thumb before the content is measured, nor when it fits and leaves no range to scroll.
  if (p == nullptr || !p->hasContentDimensions() || p->maxScrollExtent() <= p->minScrollExtent()) return {};
  // The geometry helper speaks of top and length along the scroll axis; here the track is the
  // width and top becomes x.
  const ThumbGeometry g = thumbGeometry(p->pixels(), p->minScrollExtent(), p->maxScrollExtent(),
                                        p->viewportDimension(), ThumbInsets{}, width());
  const double t = scrollbarThickness(grab_ ? 1 : 0);
  return QRectF(g.top, height() - t - ScrollbarStyle::kCrossAxisMargin, g.length, t);
}

bool HorizontalScrollbar::thumbShown() const { return (alwaysShow_ || grab_) && !thumbRect().isEmpty(); }

void HorizontalScrollbar::paintEvent(QPaintEvent*) {
  if (!thumbShown()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = thumbRect();
  QPainterPath path;
  path.addRoundedRect(r, r.height() / 2, r.height() / 2);
  const bool dark = palette().color(QPalette::Window).lightness() < 128;
  QColor c = dark ? QColor(Qt::white) : QColor(Qt::black);
  c.setAlphaF(scrollbarThumbAlpha(grab_ ? 1 : 0, dark, 1));
  p.fillPath(path, c);
}

void HorizontalScrollbar::mousePressEvent(QMouseEvent* event) {
  const QRectF r = thumbRect();
  // The hit area reaches upward beyond the thin thumb. A miss is ignored so that Qt offers the
  // press to the parent widget.
  if (!thumbShown() || !r.adjusted(0, -kHitHeight, 0, 0).contains(event->position())) {
    event->ignore();
    return;
  }
  // Keeps the thumb from jumping under the pointer: grabbed at x 52 with its left edge at 40, it
  // stores 12, and a move to 72 puts the edge at 60.
  grab_ = event->position().x() - r.left();
  update();
  event->accept();
}

void HorizontalScrollbar::mouseMoveEvent(QMouseEvent* event) {
  ScrollPosition* p = controller_ ? controller_->position() : nullptr;
  // Tests whether grab_ holds a value, so a grab exactly on the left edge, stored as 0, still
  // drags.
  if (!grab_ || p == nullptr) return;
  controller_->jumpTo(pixelsForThumbTop(event->position().x() - *grab_, p->minScrollExtent(), p->maxScrollExtent(),
                                        p->viewportDimension(), ThumbInsets{}, width()));
  event->accept();
}

void HorizontalScrollbar::mouseReleaseEvent(QMouseEvent* event) {
  grab_.reset();
  update();
  event->accept();
}

}  // namespace quorvex::ui
