#include "app/views/page_host.h"

namespace quorvex::views {

QSizeF PageHost::measure(const ui::BoxConstraints& constraints) const {
  return fillsOnly_ ? View::measure(constraints) : SingleChildView::measure(constraints);
}

qreal PageHost::minIntrinsicWidth(qreal height) const { return View::minIntrinsicWidth(height); }
qreal PageHost::maxIntrinsicWidth(qreal height) const { return View::maxIntrinsicWidth(height); }
qreal PageHost::minIntrinsicHeight(qreal width) const { return View::minIntrinsicHeight(width); }
qreal PageHost::maxIntrinsicHeight(qreal width) const { return View::maxIntrinsicHeight(width); }

bool PageHost::event(QEvent* event) { return View::event(event); }

}  // namespace quorvex::views
