#include "app/views/setting_text_card.h"

#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/rows/input_exclusion.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"

#include <QResizeEvent>

namespace quorvex::views {

namespace {

ui::CardArgs settingTextCardArgs(bool selected, const std::function<void()>& onPressed) {
  return {.selected = selected,
          .fillWhenSelected = true,
          .error = false,
          .onPressed = onPressed,
          .padding = QMarginsF(12, 12, 12, 12)};
}

}  // namespace

SettingTextCard::SettingTextCard(QString label, bool selected, std::function<void()> onPressed, QWidget* parent)
    : ui::View(parent),
      text_(std::move(label)),
      selected_(selected),
      onPressed_(std::move(onPressed)),
      label_(new ui::StyledText(text_)),
      card_(nullptr) {
  card_ = new ui::Card(label_, settingTextCardArgs(selected_, onPressed_), this);
  // The label's own default style, nearer than the card's.
  labelStyle_ = new ui::DefaultTextStyle(label_, ui::TextStyle{});
  restyle();
}

void SettingTextCard::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  card_->setArgs(settingTextCardArgs(selected_, onPressed_));
  restyle();
}

void SettingTextCard::restyle() {
  // Regular weight; onPrimary on the primary fill, else the card's own.
  ui::TextStyle style = ui::textStyleOf(this, ui::AppTextStyle::subheadline);
  style.color = selected_ ? ui::colorScheme(this)->onPrimary : card_->colors().text;
  labelStyle_->setValue(std::make_shared<const ui::TextStyle>(style));
}

QSizeF SettingTextCard::measure(const ui::BoxConstraints& constraints) const {
  return ui::measureWidget(card_, constraints);
}

void SettingTextCard::layoutChildren() { card_->setGeometry(rect()); }

bool SettingTextCard::event(QEvent* event) {
  const bool taken = ui::View::event(event);
  // Qt tells only the widget whose parent changed; what it was built of
  // inherits its scopes too.
  if (event->type() == QEvent::ParentChange) {
    ui::notifyDescendants(this);
    restyle();  // from the card's colours under the new scopes
  }
  return taken;
}

void SettingTextCard::dependenciesChanged() {
  restyle();
  ui::View::dependenciesChanged();
}

}  // namespace quorvex::views
