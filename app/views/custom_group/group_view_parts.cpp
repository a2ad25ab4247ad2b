/*
 * Lays out a row of widgets against the end edge, and adds two helpers: one finds the texts for a
 * view, the other restricts number input. The row asks its visible children for their loose sizes,
 * gives the flexible one whatever width remains, then sets the geometries, mirrored for
 * right-to-left. Measuring and placing both skip hidden and destroyed children, so gaps count only
 * between widgets that show.
 */
#include "app/views/custom_group/group_view_parts.h"

#include "app/common/input_parsing.h"
#include "app/l10n/app_localizations.h"

#include <QEvent>

#include <algorithm>

namespace quorvex::views {

const AppLocalizations& groupTexts(const QObject* context) {
  if (const AppLocalizations* t = context ? AppLocalizations::maybeOf(context) : nullptr) return *t;
  return currentAppLocalizations();
}

EndRow::EndRow(std::vector<QWidget*> children, QWidget* flexible, double gap, QWidget* parent)
    : View(parent), flexible_(flexible), gap_(gap) {
  for (QWidget* c : children) {
    c->setParent(this);
    children_.push_back(c);
  }
}

void EndRow::setChild(std::size_t index, QWidget* child) {
  if (index >= children_.size()) children_.resize(index + 1);
  // Setting the same widget again must not delete it. If the old child was the flexible one,
  // flexible_ turns null by itself, being a QPointer, and the row then packs fixed children only.
  if (children_[index] && children_[index] != child) delete children_[index];
  children_[index] = child;
  if (child) {
    child->setParent(this);
    child->show();
  }
  updateGeometry();
  place();
}

QSizeF EndRow::measure(const ui::BoxConstraints& constraints) const {
  const ui::BoxConstraints c = constraints.sane();
  double w = 0, h = 0;
  std::size_t n = 0;
  for (const auto& child : children_) {
    if (!child || child->isHidden()) continue;
    const QSizeF s = ui::measureWidget(child, ui::BoxConstraints::loose(QSizeF(c.maxWidth, c.maxHeight)));
    w += s.width();
    h = std::max(h, s.height());
    ++n;
  }
  if (n > 1) w += gap_ * static_cast<double>(n - 1);
  // A flexible child claims the whole offered width, but only when that width is finite; otherwise
  // the row is as wide as its children and gaps.
  return c.constrain(QSizeF(flexible_ && c.hasBoundedWidth() ? c.maxWidth : w, h));
}

void EndRow::place() {
  const double w = width(), h = height();
  std::vector<QSizeF> sizes;
  double fixed = 0;
  std::size_t n = 0;
  for (const auto& child : children_) {
    QSizeF s;
    if (child && !child->isHidden()) {
      ++n;
      if (child != flexible_) {
        s = ui::measureWidget(child, ui::BoxConstraints::loose(QSizeF(w, h)));
        fixed += s.width();
      }
    }
    sizes.push_back(s);
  }
  const double gaps = n > 1 ? gap_ * static_cast<double>(n - 1) : 0;
  const double room = std::max(0.0, w - fixed - gaps);
  double total = fixed + gaps;
  for (std::size_t i = 0; i < children_.size(); ++i) {
    if (children_[i] && children_[i] == flexible_ && !children_[i]->isHidden()) {
      const QSizeF s = ui::measureWidget(children_[i], ui::BoxConstraints::loose(QSizeF(room, h)));
      sizes[i] = QSizeF(room, s.height());
      total += room;
    }
  }
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // With width 200, gap 4 and fixed children of 40 and 60, total is 104 and x starts at 96: the
  // children land at 96 and 140, or mirrored at 64 and 0. A flexible child normally brings total
  // up to the width, so x is 0.
  double x = std::max(0.0, w - total);
  for (std::size_t i = 0; i < children_.size(); ++i) {
    QWidget* child = children_[i];
    if (!child || child->isHidden()) continue;
    const QSizeF s = sizes[i];
    const double left = rtl ? w - x - s.width() : x;
    child->setGeometry(QRectF(left, (h - s.height()) / 2, s.width(), s.height()).toAlignedRect());
    x += s.width() + gap_;
  }
}

ui::TextInputFormatterPtr optionDigitsFormatter(int n) {
  auto filters = TextInputLimits::digitsOnly(static_cast<std::size_t>(n));
  return ui::textInputFormatter([filters](const ui::TextEditingValue& oldValue, const ui::TextEditingValue& newValue) {
    const QString kept = QString::fromStdString(applyInputFilters(filters, newValue.text.toStdString()));
    if (kept == newValue.text) return newValue;
    // Letters and a digit past the limit are refused, not merged in.
    return oldValue;
  });
}

}  // namespace quorvex::views
