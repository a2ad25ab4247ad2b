// A page body of stacked views in one scroll: 16 px at the sides, the
// sections' top padding above and the bottom inset below. Views can be
// replaced as the page rebuilds.
#pragma once

#include "app/ui_toolkit/lists/scroll_view.h"
#include "app/ui_toolkit/view.h"

#include <QPointer>

#include <memory>
#include <vector>

namespace quorvex::ui {
class WidgetSliver;
}

namespace quorvex::views {

class PageColumnContent;

class PageColumn : public ui::ScrollView {
 public:
  explicit PageColumn(std::vector<QWidget*> children = {}, QWidget* parent = nullptr);
  ~PageColumn() override;
  // Takes the views over; the previous ones are deleted.
  void setChildren(std::vector<QWidget*> children);
  std::vector<QWidget*> children() const;

 private:
  PageColumnContent* content_ = nullptr;
  std::unique_ptr<ui::WidgetSliver> sliver_;
};

// A fixed empty gap in a column.
class ColumnGap : public ui::View {
 public:
  explicit ColumnGap(double height, QWidget* parent = nullptr) : View(parent), height_(height) {}
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 private:
  double height_;
};

}  // namespace quorvex::views
