#include "app/views/detail_tabs.h"

#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/values/segmented_control.h"

#include <QResizeEvent>

#include <algorithm>

namespace quorvex::views {

DetailTabs::DetailTabs(std::vector<Tab> tabs, QWidget* parent) : ui::View(parent) { setTabs(std::move(tabs)); }

void DetailTabs::setTabs(std::vector<Tab> tabs) {
  const int before = int(tabs_.size());
  tabs_ = std::move(tabs);
  const int clamped = std::clamp(index_, 0, std::max(0, int(tabs_.size()) - 1));
  const bool contentToo = !content_ || clamped != index_ || before != int(tabs_.size());
  index_ = clamped;
  rebuild(contentToo);
}

void DetailTabs::select(int index) {
  index = std::clamp(index, 0, std::max(0, int(tabs_.size()) - 1));
  if (index == index_) return;
  index_ = index;
  rebuild(true);
}

void DetailTabs::rebuild(bool contentToo) {
  if (tabs_.size() <= 1) {
    delete control_;
    control_ = nullptr;
  } else {
    auto* control = dynamic_cast<ui::SegmentedControl<int>*>(control_);
    if (!control) {
      control = new ui::SegmentedControl<int>(this);
      control->onChanged = [this](const int& i) { select(i); };
      control->show();
      control_ = control;
    }
    std::vector<ui::SegmentedControl<int>::Segment> segments;
    for (int i = 0; i < int(tabs_.size()); ++i) segments.push_back({i, tabs_[i].label});
    control->setSegments(std::move(segments));
    control->setSelected(index_);
  }
  if (contentToo) {
    delete clip_;
    clip_ = new QWidget(this);
    content_ = tabs_.empty() ? new QWidget() : tabs_[index_].build();
    content_->setParent(clip_);
    clip_->show();
    content_->show();
  }
  place();
}

double DetailTabs::controlBottom(double width) const {
  if (!control_) return 0;
  const QSizeF s = ui::measureWidget(control_, ui::BoxConstraints{0, std::max(0.0, width - 32.0), 0, 1e6});
  return ui::contentTopPadding(const_cast<DetailTabs*>(this)) + s.height();
}

QSizeF DetailTabs::measure(const ui::BoxConstraints& c) const {
  const double w = c.hasBoundedWidth() ? c.maxWidth : 400;
  const double inner =
      content_ ? ui::measureWidget(content_, ui::BoxConstraints{w, w, 0, ui::BoxConstraints::kInfinity}).height() : 0;
  // Under a control the content starts at the control's bottom edge.
  return c.constrain(QSizeF(w, controlBottom(w) + inner));
}

void DetailTabs::place() {
  double y = 0;
  if (control_) {
    // Below the page's top inset; the tabs' content starts under the bar.
    y = ui::contentTopPadding(this);
    const QSizeF s = ui::measureWidget(control_, ui::BoxConstraints{0, std::max(0.0, width() - 32.0), 0, 1e6});
    control_->setGeometry(QRectF(16, y, std::max(0.0, width() - 32.0), s.height()).toAlignedRect());
    y += s.height();
    // Nothing draws in the content's top 16 px.
    clip_->setGeometry(0, int(y + 16), width(), std::max(0, height() - int(y + 16)));
    content_->setGeometry(0, -16, width(), clip_->height() + 16);
    return;
  }
  clip_->setGeometry(rect());
  content_->setGeometry(clip_->rect());
}

void DetailTabs::layoutChildren() { place(); }

}  // namespace quorvex::views
