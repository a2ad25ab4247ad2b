// What the network, on-demand and user-agent pages share: a scrolling
// column of sections under the bar and the one-line input dialog they ask
// through (replaceable, so tests answer it).
#pragma once

#include "app/common/task.h"
#include "app/providers/state/cell.h"
#include "app/ui_toolkit/forms/input_dialog.h"
#include "app/ui_toolkit/rows/item_position.h"
#include "app/ui_toolkit/single_child_view.h"
#include "app/ui_toolkit/view.h"
#include "app/views/forms/config_items.h"
#include "app/views/forms/page_column.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvex::ui {
class ScrollView;
class WidgetSliver;
}  // namespace quorvex::ui

namespace quorvex::pages {

// Children stacked top to bottom inside a padding, each as wide as the room.
class SettingsColumn : public views::PaddedColumn {
 public:
  explicit SettingsColumn(QWidget* parent = nullptr) : PaddedColumn({}, {}, Width::fill, parent) {}
};

// Views side by side, centred on one line, `gap` apart.
class SettingsRowBox : public ui::View {
 public:
  explicit SettingsRowBox(std::vector<QWidget*> children, double gap = 4, QWidget* parent = nullptr);
  QSizeF measure(const ui::BoxConstraints& constraints) const override;
  qreal minIntrinsicWidth(qreal height) const override;
  qreal maxIntrinsicWidth(qreal height) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::vector<QPointer<QWidget>> children_;
  double gap_;
};

// A child given a fixed height (an empty state inside a scrolling list).
class SettingsFixedHeight : public ui::SingleChildView {
 public:
  SettingsFixedHeight(QWidget* child, double height, QWidget* parent = nullptr);
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 private:
  double height_;
};

// A row of a grouped card at `position` (its corners and separator follow).
class SettingsPlacedRow : public ui::SingleChildView {
 public:
  SettingsPlacedRow(QWidget* child, ui::ItemPosition position, QWidget* parent = nullptr);
};

// Shows the input dialog and answers the text, or none when dismissed.
using TextAsker = std::function<Task<std::optional<QString>>(QWidget* context, ui::InputDialogArgs args)>;
Task<std::optional<QString>> showTextInput(QWidget* context, ui::InputDialogArgs args);

// The texts of the page's place (the current ones outside a scope).
const AppLocalizations& settingsTexts(const QWidget* context);

}  // namespace quorvex::pages
