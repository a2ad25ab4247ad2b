#include "app/views/scroll_column.h"

#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/lists/scroll_view.h"

#include <QResizeEvent>

namespace quorvex::views {

ScrollColumn::ScrollColumn(QWidget* content, Size size, QWidget* parent)
    : View(parent), content_(content), size_(size), scroll_(new ui::ScrollView(this)) {
  sliver_ = std::make_unique<ui::WidgetSliver>(content_, scroll_);
  scroll_->setSlivers({sliver_.get()});
  content_->show();
}

// The scroll view goes while the sliver it shows is still there.
ScrollColumn::~ScrollColumn() { delete scroll_; }

QSizeF ScrollColumn::measure(const ui::BoxConstraints& c) const {
  if (size_ == Size::fill) return View::measure(c);
  const double w = c.hasBoundedWidth() ? c.maxWidth : 400;
  const QSizeF s = ui::measureWidget(content_, ui::BoxConstraints{w, w, 0, ui::BoxConstraints::kInfinity});
  return c.constrain(QSizeF(w, s.height()));
}

void ScrollColumn::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  scroll_->setGeometry(rect());
  if (size_ == Size::fit) scroll_->relayout();
}

}  // namespace quorvex::views
