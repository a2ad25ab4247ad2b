/*
 * Lays out two optional views against the right edge of a row, and builds a text formatter that
 * accepts or refuses an edit as a whole.
 */
#include "app/pages/tools/custom_proxies/custom_proxies_parts.h"

#include "app/ui_toolkit/box_constraints.h"

#include <QResizeEvent>

#include <algorithm>

namespace quorvex::pages {

SideBySide::SideBySide(QWidget* first, QWidget* second, QWidget* parent) : View(parent), first_(first), second_(second) {
  if (first_) first_->setParent(this);
  if (second_) second_->setParent(this);
}

QSizeF SideBySide::measure(const ui::BoxConstraints& c) const {
  const ui::BoxConstraints loose = ui::BoxConstraints::loose(c.biggest());
  // The second view is measured first and gets the width it wants; the first has to fit in what is
  // left.
  const QSizeF b = second_ ? ui::measureWidget(second_, loose) : QSizeF();
  ui::BoxConstraints rest = ui::BoxConstraints::loose(QSizeF(std::max(0.0, c.biggest().width() - b.width()), c.biggest().height()));
  const QSizeF a = first_ ? ui::measureWidget(first_, rest) : QSizeF();
  return c.constrain(QSizeF(a.width() + b.width(), std::max(a.height(), b.height())));
}

void SideBySide::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  const QSizeF b = second_ ? ui::measureWidget(second_, ui::BoxConstraints::loose(QSizeF(width(), height()))) : QSizeF();
  const double room = std::max(0.0, width() - b.width());
  const QSizeF a = first_ ? ui::measureWidget(first_, ui::BoxConstraints::loose(QSizeF(room, height()))) : QSizeF();
  // The first view ends where the second begins: with a width of 200 and views of 50 and 30, room
  // is 170, so they start at 120 and 170.
  if (first_) first_->setGeometry(int(room - a.width()), int((height() - a.height()) / 2), int(a.width()), int(a.height()));
  if (second_) second_->setGeometry(int(room), int((height() - b.height()) / 2), int(b.width()), int(b.height()));
}

ui::TextInputFormatterPtr filtersFormatter(std::vector<InputFilter> filters) {
  return ui::textInputFormatter([filters](const ui::TextEditingValue& oldValue, const ui::TextEditingValue& newValue) {
    // The filters serve only as a test here, and their output is never put into the field.
    const QString kept = QString::fromStdString(applyInputFilters(filters, newValue.text.toStdString()));
    if (kept == newValue.text) return newValue;
    return oldValue;
  });
}

}  // namespace quorvex::pages
