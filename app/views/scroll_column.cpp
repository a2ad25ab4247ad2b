/*
 * Wraps one widget in a sliver and shows it through a scroll view that covers the whole column.
 * The sliver points at both the widget and the scroll view, so replacing or destroying them
 * follows a fixed order.
 */
#include "app/views/scroll_column.h"

#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/lists/scroll_view.h"

#include <QResizeEvent>

namespace quorvex::views {

ScrollColumn::ScrollColumn(QWidget* content, Size size, QWidget* parent)
    : View(parent), size_(size), scroll_(new ui::ScrollView(this)) {
  if (!content) return;
  content_ = content;
  sliver_ = std::make_unique<ui::WidgetSliver>(content_, scroll_);
  scroll_->setSlivers({sliver_.get()});
  content_->show();
}

void ScrollColumn::setContent(QWidget* content) {
  // The viewport lets go of the old sliver before it goes.
  auto next = std::make_unique<ui::WidgetSliver>(content, scroll_);
  scroll_->setSlivers({next.get()});
  sliver_ = std::move(next);
  // Passing the widget already shown only renews its sliver; without this test it would be deleted
  // and then used again below.
  if (content_ != content) delete content_;
  content_ = content;
  if (content_) content_->show();
  scroll_->setGeometry(rect());
  scroll_->relayout();
}

// The scroll view goes while the sliver it shows is still there.
ScrollColumn::~ScrollColumn() { delete scroll_; }

QSizeF ScrollColumn::measure(const ui::BoxConstraints& c) const {
  if (size_ == Size::fill) return View::measure(c);
  // An unbounded width falls back to 400. The content is measured at unlimited height and the
  // result then constrained: content 900 high under a maximum of 600 gives 600, and the rest
  // scrolls.
  const double w = c.hasBoundedWidth() ? c.maxWidth : 400;
  const QSizeF s =
      content_ ? ui::measureWidget(content_, ui::BoxConstraints{w, w, 0, ui::BoxConstraints::kInfinity}) : QSizeF();
  return c.constrain(QSizeF(w, s.height()));
}

void ScrollColumn::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  scroll_->setGeometry(rect());
  if (size_ == Size::fit) scroll_->relayout();
}

}  // namespace quorvex::views
