/*
 * Gives the settings pages a few layout boxes, a text input dialog and a lookup of the texts. The
 * boxes size and place children that were handed to them; showTextInput() turns the dialog
 * arguments into the dialog service's options and passes its answer on.
 */
#include "app/pages/settings/settings_parts.h"

#include "app/dialogs/text_input_bridge.h"
#include "app/ui_toolkit/dialogs/alert_route.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "app/ui_toolkit/navigator/navigator.h"

#include <QEvent>

#include <algorithm>
#include <cassert>

namespace quorvex::pages {

SettingsRowBox::SettingsRowBox(std::vector<QWidget*> children, double gap, QWidget* parent)
    : View(parent), gap_(gap) {
  for (QWidget* w : children) {
    // Null entries are dropped, so a caller may pass an optional view without checking it.
    if (!w) continue;
    w->setParent(this);
    w->show();
    children_.push_back(w);
  }
}

QSizeF SettingsRowBox::measure(const ui::BoxConstraints& constraints) const {
  double w = 0, h = 0;
  int n = 0;
  for (const auto& c : children_) {
    if (!c) continue;
    // Each child is measured at its natural width, at most 200 high; resizeEvent() uses the same
    // limits, so the places it gives agree with the size reported here.
    const QSizeF s = ui::measureWidget(c, ui::BoxConstraints::loose(QSizeF(ui::BoxConstraints::kInfinity, 200)));
    w += s.width();
    h = std::max(h, s.height());
    ++n;
  }
  // Gaps lie only between children: three of width 20 with a gap of 4 need 68.
  if (n > 1) w += gap_ * (n - 1);
  return constraints.sane().constrain(QSizeF(w, h));
}

qreal SettingsRowBox::minIntrinsicWidth(qreal) const {
  return measure(ui::BoxConstraints::loose(QSizeF(ui::BoxConstraints::kInfinity, 200))).width();
}
qreal SettingsRowBox::maxIntrinsicWidth(qreal height) const { return minIntrinsicWidth(height); }

void SettingsRowBox::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  double x = 0;
  for (const auto& c : children_) {
    if (!c) continue;
    const QSizeF s = ui::measureWidget(c, ui::BoxConstraints::loose(QSizeF(ui::BoxConstraints::kInfinity, 200)));
    // Centres the child on the row: one 20 high in a row of 48 starts at 14. toAlignedRect()
    // rounds outwards, so no fraction of a child is cut off.
    c->setGeometry(QRectF(x, (height() - s.height()) / 2, s.width(), s.height()).toAlignedRect());
    x += s.width() + gap_;
  }
}

SettingsFixedHeight::SettingsFixedHeight(QWidget* child, double height, QWidget* parent)
    : SingleChildView(parent), height_(height) {
  setChild(child);
}

QSizeF SettingsFixedHeight::measure(const ui::BoxConstraints& constraints) const {
  const ui::BoxConstraints c = constraints.sane();
  // Fills the width when it has a limit; without one it asks for 0, as an endless width cannot be
  // laid out.
  return c.constrain(QSizeF(c.hasBoundedWidth() ? c.maxWidth : 0, height_));
}

SettingsPlacedRow::SettingsPlacedRow(QWidget* child, ui::ItemPosition position, QWidget* parent)
    : SingleChildView(parent) {
  ui::ItemPositionProvider::place(this, position);
  setChild(child);
}

Task<std::optional<QString>> showTextInput(QWidget* context, ui::InputDialogArgs args) {
  DialogService* dialogs = dialogService();
  // Without a dialog service the caller gets the same answer as from a dismissed dialog, at once.
  if (!dialogs) return Task<std::optional<QString>>::fromValue(std::nullopt);
  // The settings asks limit by length alone: they carry no formatters.
  assert(args.inputFormatters.empty());
  TextInputOptions options{.title = std::move(args.title),
                           .value = std::move(args.value),
                           .label = std::move(args.labelText),
                           .hint = std::move(args.hintText),
                           .suffix = std::move(args.suffixText),
                           .resetValue = std::move(args.resetValue),
                           .validator = std::move(args.validator),
                           .maxLength = args.maxLength,
                           .secret = args.secret,
                           .selectAll = args.selectAll};
  if (args.keyboardType) options.keyboard = textInputKeyboardOf(*args.keyboardType);
  return dialogs->showTextInput(std::move(options), context);
}

const AppLocalizations& settingsTexts(const QWidget* context) {
  const AppLocalizations* t = context ? AppLocalizations::maybeOf(context) : nullptr;
  return t ? *t : currentAppLocalizations();
}

}  // namespace quorvex::pages
