// DetailRow: one row of a detail sheet's card list. A label alone, or the
// label at the start and a value view at the end; with a copy text a tap
// puts it on the clipboard and, while the row is still on screen, says
// "Copied successfully" in a banner. Without one the row is not tappable.
#pragma once

#include "app/ui_toolkit/single_child_view.h"
#include "app/ui_toolkit/view.h"

#include <QPointer>
#include <QString>

#include <optional>

namespace quorvex::ui {
class DecorationListItem;
class DefaultTextStyle;
}  // namespace quorvex::ui

namespace quorvex::views {

class DetailRow : public ui::SingleChildView {
 public:
  // The row takes `value` over.
  DetailRow(QString label, QWidget* value = nullptr, std::optional<QString> copyText = std::nullopt,
            QWidget* parent = nullptr);

  // What a tap does: copies, then shows the banner while on screen. Whether
  // it copied (false without a copy text).
  bool copy();

  bool tappable() const { return copyText_.has_value(); }
  ui::DecorationListItem* item() const { return item_; }
  QWidget* value() const { return value_; }


 protected:
  void dependenciesChanged() override;

 private:
  void restyle();
  std::optional<QString> copyText_;
  QPointer<QWidget> value_;
  ui::DefaultTextStyle* valueStyle_ = nullptr;
  ui::DecorationListItem* item_ = nullptr;
};

}  // namespace quorvex::views
