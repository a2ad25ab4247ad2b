/*
 * Puts a column of sections inside a scroll view and keeps its padding in step with the widget's
 * surroundings: filling it, resizing it and showing it each end in pad().
 */
#include "app/pages/settings/settings_list.h"

#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/lists/scroll_view.h"

#include <QResizeEvent>

namespace quorvex::pages {

SettingsListBody::SettingsListBody(std::vector<QWidget*> children, QWidget* parent) : View(parent) {
  scroll_ = new ui::ScrollView(this);
  column_ = new OverrideColumn(QMarginsF(16, 0, 16, 16));
  sliver_ = std::make_unique<ui::WidgetSliver>(column_, scroll_);
  scroll_->setSlivers({sliver_.get()});
  setChildren(std::move(children));
}

// Members die before child widgets, so the scroll view must let go of the sliver while sliver_
// still exists.
SettingsListBody::~SettingsListBody() { scroll_->setSlivers({}); }

void SettingsListBody::setChildren(std::vector<QWidget*> children) {
  column_->setChildren(std::move(children));
  pad();
}

void SettingsListBody::pad() {
  // With a bottom inset of 34 the bottom padding is 50.
  column_->setPadding(QMarginsF(16, ui::contentTopPadding(this), 16, ui::bottomInset(this) + 16));
}

void SettingsListBody::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  scroll_->setGeometry(rect());
  pad();
}

void SettingsListBody::showEvent(QShowEvent* event) {
  View::showEvent(event);
  pad();
}

}  // namespace quorvex::pages
