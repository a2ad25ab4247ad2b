#include "app/views/page_host.h"

#include <QEvent>

namespace quorvex::views {

QSizeF PageHost::measure(const ui::BoxConstraints& constraints) const {
  return fillsOnly_ ? View::measure(constraints) : SingleChildView::measure(constraints);
}

qreal PageHost::minIntrinsicWidth(qreal height) const { return View::minIntrinsicWidth(height); }
qreal PageHost::maxIntrinsicWidth(qreal height) const { return View::maxIntrinsicWidth(height); }
qreal PageHost::minIntrinsicHeight(qreal width) const { return View::minIntrinsicHeight(width); }
qreal PageHost::maxIntrinsicHeight(qreal width) const { return View::maxIntrinsicHeight(width); }

bool PageHost::event(QEvent* event) {
  // The frame's own layout requests stay inside the frame: the screen is
  // given its room, it neither places again nor asks for more.
  if (event->type() == QEvent::LayoutRequest) return QWidget::event(event);
  return SingleChildView::event(event);
}

}  // namespace quorvex::views
