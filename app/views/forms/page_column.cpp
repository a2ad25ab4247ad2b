#include "app/views/forms/page_column.h"

#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/lists/ormell_list.h"

#include <QEvent>
#include <QResizeEvent>

#include <algorithm>

namespace quorvex::views {

namespace {
constexpr double kColumnSide = 16;
constexpr double kColumnBottomExtra = 16;
}  // namespace

class PageColumnContent : public ui::View {
 public:
  void setItems(std::vector<QWidget*> items) {
    for (const auto& c : items_)
      if (c) c->deleteLater();
    items_.clear();
    for (QWidget* c : items) {
      if (!c) continue;
      c->setParent(this);
      c->show();
      items_.emplace_back(c);
    }
    updateGeometry();
    place(width(), true);
  }
  std::vector<QWidget*> items() const {
    std::vector<QWidget*> out;
    for (const auto& c : items_)
      if (c) out.push_back(c);
    return out;
  }
  QSizeF measure(const ui::BoxConstraints& constraints) const override {
    const ui::BoxConstraints c = constraints.sane();
    const double w = c.hasBoundedWidth() ? c.maxWidth : 400;
    return c.constrain(QSizeF(w, place(w, false)));
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    View::resizeEvent(event);
    place(width(), true);
  }
  void dependenciesChanged() override {
    View::dependenciesChanged();
    updateGeometry();
    place(width(), true);
  }
  bool event(QEvent* event) override {
    // A child that changed its size: the scroll measures again.
    if (event->type() == QEvent::LayoutRequest) {
      updateGeometry();
      place(width(), true);
    }
    return View::event(event);
  }

 private:
  double place(double width, bool apply) const {
    auto* self = const_cast<PageColumnContent*>(this);
    double y = ui::sectionsTopPadding(self);
    const double inner = std::max(0.0, width - 2 * kColumnSide);
    for (const auto& c : items_) {
      if (!c || c->isHidden()) continue;
      const QSizeF s = ui::measureWidget(c, ui::BoxConstraints{inner, inner, 0, ui::BoxConstraints::kInfinity});
      if (apply) c->setGeometry(QRectF(kColumnSide, y, inner, s.height()).toAlignedRect());
      y += s.height();
    }
    return y + ui::bottomInset(self) + kColumnBottomExtra;
  }
  std::vector<QPointer<QWidget>> items_;
};

PageColumn::PageColumn(std::vector<QWidget*> children, QWidget* parent) : ScrollView(parent) {
  content_ = new PageColumnContent();
  content_->setItems(std::move(children));
  sliver_ = std::make_unique<ui::WidgetSliver>(content_, this);
  setSlivers({sliver_.get()});
}

PageColumn::~PageColumn() { setSlivers({}); }

void PageColumn::setChildren(std::vector<QWidget*> children) { content_->setItems(std::move(children)); }

std::vector<QWidget*> PageColumn::children() const { return content_->items(); }

QSizeF ColumnGap::measure(const ui::BoxConstraints& constraints) const {
  const ui::BoxConstraints c = constraints.sane();
  return c.constrain(QSizeF(c.hasBoundedWidth() ? c.maxWidth : 0, height_));
}

}  // namespace quorvex::views
