/*
 * Turns a list of child widgets into a row or column. arrange() computes one rectangle per shown
 * child; measure() calls it for the natural size, and relayout() calls it with the real size and
 * moves the widgets. Changes to the children, padding or spacing go through requestLayout(), which
 * puts the work off while the flex has no parent and is not visible; event() catches up when it
 * gets a parent or is shown.
 */
#include "app/views/dashboard/dashboard_flex.h"

#include <QEvent>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace quorvex::views {

DashboardFlex::DashboardFlex(FlexAxis axis, double spacing, FlexCross cross, QWidget* parent)
    : ui::View(parent), axis_(axis), spacing_(spacing), cross_(cross) {}

QWidget* DashboardFlex::add(QWidget* child, int flex, std::optional<double> main, std::optional<FlexCross> cross) {
  if (!child) child = new QWidget();
  child->setParent(this);
  // Qt hides a widget when its parent changes, and arrange() skips hidden ones, so the child must
  // be shown here. To keep a child hidden, hide it after this call.
  child->show();
  items_.push_back({child, flex, main, cross});
  requestLayout();
  return child;
}

void DashboardFlex::gap(double extent) {
  auto* g = new QWidget();
  // A press on the gap goes to the flex beneath instead of ending at the empty widget.
  g->setAttribute(Qt::WA_TransparentForMouseEvents);
  add(g, 0, extent);
}

void DashboardFlex::space(int flex) {
  auto* g = new QWidget();
  g->setAttribute(Qt::WA_TransparentForMouseEvents);
  add(g, flex, 0.0);
}

void DashboardFlex::clearChildren() {
  // Pointers that add() returned are dangling after this.
  for (auto& item : items_) delete item.widget;
  items_.clear();
  requestLayout();
}

void DashboardFlex::setMain(QWidget* child, std::optional<double> main) {
  // A child that was never added, or an equal extent, causes no layout; nullopt puts the child
  // back to its measured extent.
  for (Item& item : items_)
    if (item.widget == child && item.main != main) {
      item.main = main;
      requestLayout();
    }
}

void DashboardFlex::setPadding(QMarginsF padding) {
  padding_ = padding;
  requestLayout();
}

void DashboardFlex::setSpacing(double spacing) {
  spacing_ = spacing;
  requestLayout();
}

// Children without flex are measured first, then the rest is shared by flex. A row 310 wide with
// spacing 10 and children of fixed 50, flex 1 and flex 2 has used = 70 and rest = 240, so the
// shares are 80 and 160 and the children start at 0, 60 and 150. The result holds shown children
// only, in the order of items_.
std::vector<QRectF> DashboardFlex::arrange(QSizeF size, QSizeF* natural) const {
  const bool row = axis_ == FlexAxis::row;
  const double inf = ui::BoxConstraints::kInfinity;
  const double mainAvail = row ? size.width() - padding_.left() - padding_.right()
                               : size.height() - padding_.top() - padding_.bottom();
  const double crossAvail = row ? size.height() - padding_.top() - padding_.bottom()
                                : size.width() - padding_.left() - padding_.right();
  std::vector<const Item*> shown;
  for (const Item& item : items_)
    if (!item.widget->isHidden()) shown.push_back(&item);
  // The size is unsigned: with nothing shown, size() - 1 would wrap round to a huge count.
  const double gaps = shown.empty() ? 0 : spacing_ * static_cast<double>(shown.size() - 1);

  std::vector<double> mains(shown.size(), 0);
  std::vector<double> crosses(shown.size(), 0);
  double used = gaps;
  int flexTotal = 0;
  auto crossOf = [&](const Item& item) { return item.cross.value_or(cross_); };
  auto measureChild = [&](const Item& item, double mainMax, double mainMin) {
    const double crossMax = std::isfinite(crossAvail) ? std::max(0.0, crossAvail) : inf;
    // Stretching sets the minimum to the maximum; with no bound across there is nothing to stretch
    // to, and the child keeps its natural extent.
    const double crossMin = crossOf(item) == FlexCross::stretch && std::isfinite(crossAvail) ? crossMax : 0;
    ui::BoxConstraints c = row ? ui::BoxConstraints{mainMin, mainMax, crossMin, crossMax}
                               : ui::BoxConstraints{crossMin, crossMax, mainMin, mainMax};
    QSizeF s = ui::measureWidget(item.widget, c.sane());
    // A fixed size set on the widget wins over what it measures.
    const QWidget* w = item.widget;
    if (w->minimumWidth() == w->maximumWidth()) s.setWidth(w->minimumWidth());
    if (w->minimumHeight() == w->maximumHeight()) s.setHeight(w->minimumHeight());
    return s;
  };
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const Item& item = *shown[i];
    if (item.flex > 0) {
      flexTotal += item.flex;
      continue;
    }
    if (item.main) {
      mains[i] = *item.main;
      const QSizeF s = measureChild(item, *item.main, *item.main);
      crosses[i] = row ? s.height() : s.width();
    } else {
      // Each child is offered what the non-flexing ones before it left, so the later ones are
      // squeezed: in 100 without spacing, a first child of 80 leaves 20. With dropOverflow_ there
      // is no bound, so a child keeps its full extent and relayout() can see it run past the end.
      const double left = std::isfinite(mainAvail) && !dropOverflow_ ? std::max(0.0, mainAvail - used) : inf;
      const QSizeF s = measureChild(item, left, 0);
      mains[i] = row ? s.width() : s.height();
      crosses[i] = row ? s.height() : s.width();
    }
    used += mains[i];
  }
  // On an unbounded axis flexing children get 0, so the natural size counts only the others and
  // the gaps.
  const double rest = std::isfinite(mainAvail) ? std::max(0.0, mainAvail - used) : 0;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const Item& item = *shown[i];
    if (item.flex <= 0) continue;
    mains[i] = flexTotal > 0 ? rest * item.flex / flexTotal : 0;
    const QSizeF s = measureChild(item, mains[i], mains[i]);
    crosses[i] = row ? s.height() : s.width();
    used += mains[i];
  }
  double crossNatural = 0;
  for (double c : crosses) crossNatural = std::max(crossNatural, c);
  if (natural) {
    const double m = used + (row ? padding_.left() + padding_.right() : padding_.top() + padding_.bottom());
    const double c = crossNatural + (row ? padding_.top() + padding_.bottom() : padding_.left() + padding_.right());
    *natural = row ? QSizeF(m, c) : QSizeF(c, m);
  }
  const double crossBox = std::isfinite(crossAvail) ? crossAvail : crossNatural;
  double at = (row ? padding_.left() : padding_.top());
  // A run longer than the room stays at the start instead of moving to a negative offset.
  if (centerMain_ && flexTotal == 0 && std::isfinite(mainAvail)) at += std::max(0.0, (mainAvail - used) / 2);
  const double crossStart = row ? padding_.top() : padding_.left();
  const bool rtl = row && layoutDirection() == Qt::RightToLeft;
  std::vector<QRectF> out;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const FlexCross cr = crossOf(*shown[i]);
    double cExtent = cr == FlexCross::stretch ? crossBox : std::min(crosses[i], crossBox);
    double cAt = crossStart;
    if (cr == FlexCross::center) cAt += (crossBox - cExtent) / 2;
    if (cr == FlexCross::end) cAt += crossBox - cExtent;
    QRectF r = row ? QRectF(at, cAt, mains[i], cExtent) : QRectF(cAt, at, cExtent, mains[i]);
    // Mirrors the finished rectangle: in a width of 200, one from 10 to 60 moves to 140 to 190.
    // The left padding thereby ends up at the right edge.
    if (rtl) r.moveLeft(size.width() - r.right());
    out.push_back(r);
    at += mains[i] + spacing_;
  }
  return out;
}

QSizeF DashboardFlex::measure(const ui::BoxConstraints& constraints) const {
  QSizeF natural;
  arrange(constraints.biggest(), &natural);
  QSizeF s = natural;
  // A flexible run takes the whole bounded main axis.
  bool flexes = false;
  for (const Item& item : items_) flexes = flexes || (item.flex > 0 && !item.widget->isHidden());
  if (axis_ == FlexAxis::row && (flexes || centerMain_) && constraints.hasBoundedWidth()) s.setWidth(constraints.maxWidth);
  if (axis_ == FlexAxis::column && (flexes || centerMain_) && constraints.hasBoundedHeight())
    s.setHeight(constraints.maxHeight);
  return constraints.constrain(s);
}

void DashboardFlex::requestLayout() {
  // A flex that is visible without a parent is a window of its own and lays out at once.
  if (!parentWidget() && !isVisible()) {
    pending_ = true;
    return;
  }
  relayout();
  // What it holds decides its size: the flex around it (whose size for it
  // may stay the same, so no resize would come) lays it out again.
  updateGeometry();
}

void DashboardFlex::relayout() {
  pending_ = false;
  const std::vector<QRectF> rects = arrange(size(), nullptr);
  std::size_t i = 0;
  for (const Item& item : items_) {
    if (item.widget->isHidden()) continue;
    // i advances for shown children only; this test must stay the same as the one in arrange(), or
    // rectangles go to the wrong widgets.
    const QRectF& r = rects[i++];
    // Half a pixel over is still kept. A dropped child is emptied, not hidden, so arrange() goes
    // on counting it and it comes back when the row widens.
    if (dropOverflow_ && r.right() > width() + 0.5) {
      item.widget->setGeometry(0, 0, 0, 0);
      continue;
    }
    item.widget->setGeometry(QRect(static_cast<int>(std::round(r.x())), static_cast<int>(std::round(r.y())),
                                   static_cast<int>(std::round(r.width())), static_cast<int>(std::round(r.height()))));
  }
}

void DashboardFlex::resizeEvent(QResizeEvent* event) {
  ui::View::resizeEvent(event);
  relayout();
}

bool DashboardFlex::event(QEvent* event) {
  const bool taken = ui::View::event(event);
  // Shown again: a child that changed size while hidden asked no one (Qt
  // tells only shown parents).
  if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::LayoutDirectionChange ||
      event->type() == QEvent::Show || (event->type() == QEvent::ParentChange && pending_ && parentWidget()))
    relayout();
  return taken;
}

}  // namespace quorvex::views
