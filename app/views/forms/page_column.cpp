/*
 * Stacks views vertically, either by themselves or as the body of a scrolling page. One routine,
 * place, does all the stacking arithmetic: measure runs it dry to get a height, and relayout and
 * layoutChildren run it again to set geometries, so the two cannot drift apart. The page wraps
 * such a column in a sliver and overrides only its padding. The column holds its children through
 * guarded pointers, so a child destroyed elsewhere simply drops out.
 */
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

PaddedColumn::PaddedColumn(std::vector<QWidget*> children, QMarginsF padding, Width width, QWidget* parent)
    : View(parent), padding_(padding), width_(width) {
  // The relayout inside this call uses the base currentPadding, because a virtual call in a
  // constructor does not reach an override. A subclass with its own padding gets its children
  // after construction.
  setChildren(std::move(children));
}

void PaddedColumn::setChildren(std::vector<QWidget*> children) {
  // Deletion is deferred, so a view whose own handler led to this call can finish running.
  for (const auto& old : children_)
    if (old && std::find(children.begin(), children.end(), old.data()) == children.end()) old->deleteLater();
  children_.clear();
  for (QWidget* c : children) {
    if (!c) continue;
    // setParent hides a widget, so show has to follow it. A view that was hidden before the call
    // therefore comes out shown.
    c->setParent(this);
    c->show();
    children_.emplace_back(c);
  }
  relayout();
}

std::vector<QWidget*> PaddedColumn::children() const {
  std::vector<QWidget*> out;
  for (const auto& c : children_)
    if (c) out.push_back(c);
  return out;
}

void PaddedColumn::setPadding(QMarginsF padding) {
  if (padding == padding_) return;
  padding_ = padding;
  relayout();
}

QSizeF PaddedColumn::measure(const ui::BoxConstraints& constraints) const {
  const ui::BoxConstraints c = constraints.sane();
  const double w = c.hasBoundedWidth() ? c.maxWidth : 400;
  return c.constrain(QSizeF(w, place(w, false)));
}

void PaddedColumn::relayout() {
  // Placing at once matters when the column keeps its size, as no resize would then trigger it.
  updateGeometry();
  place(width(), true);
}

void PaddedColumn::layoutChildren() { place(width(), true); }

void PaddedColumn::dependenciesChanged() {
  View::dependenciesChanged();
  relayout();
}

double PaddedColumn::place(double width, bool apply) const {
  const QMarginsF pad = currentPadding();
  const double inner = std::max(0.0, width - pad.left() - pad.right());
  double y = pad.top();
  for (const auto& c : children_) {
    // isHidden is true only for an explicitly hidden child, so children still count while the
    // column itself is not on screen yet.
    if (!c || c->isHidden()) continue;
    if (width_ == Width::fill) {
      const QSizeF s = ui::measureWidget(c, ui::BoxConstraints{inner, inner, 0, ui::BoxConstraints::kInfinity});
      if (apply) c->setGeometry(QRectF(pad.left(), y, inner, s.height()).toAlignedRect());
      y += s.height();
    } else {
      const double room = std::min<double>(inner, c->maximumWidth());
      const QSizeF s = ui::measureWidget(c, ui::BoxConstraints{0, room, 0, ui::BoxConstraints::kInfinity});
      // With side paddings of 16 and a width of 360, inner is 328; a child measuring 200 starts at
      // 16 + 64 = 80.
      const double x = pad.left() + std::max(0.0, (inner - s.width()) / 2);
      if (apply) c->setGeometry(QRectF(x, y, std::min(room, s.width()), s.height()).toAlignedRect());
      y += s.height();
    }
  }
  return y + pad.bottom();
}

class PageColumnContent : public PaddedColumn {
 protected:
  QMarginsF currentPadding() const override {
    auto* self = const_cast<PageColumnContent*>(this);
    return QMarginsF(kColumnSide, ui::sectionsTopPadding(self), kColumnSide,
                     ui::bottomInset(self) + kColumnBottomExtra);
  }
};

PageColumn::PageColumn(std::vector<QWidget*> children, QWidget* parent) : ScrollView(parent) {
  content_ = new PageColumnContent();
  content_->setChildren(std::move(children));
  sliver_ = std::make_unique<ui::WidgetSliver>(content_, this);
  setSlivers({sliver_.get()});
}

// The sliver is a member and is destroyed before the ScrollView base, so the base has to let go of
// it first.
PageColumn::~PageColumn() { setSlivers({}); }

void PageColumn::setChildren(std::vector<QWidget*> children) { content_->setChildren(std::move(children)); }

std::vector<QWidget*> PageColumn::children() const { return content_->children(); }

QSizeF ColumnGap::measure(const ui::BoxConstraints& constraints) const {
  const ui::BoxConstraints c = constraints.sane();
  return c.constrain(QSizeF(c.hasBoundedWidth() ? c.maxWidth : 0, height_));
}

}  // namespace quorvex::views
