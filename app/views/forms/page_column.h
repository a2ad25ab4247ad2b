// Stacked views in one column, and a page body of them in one scroll: 16 px
// at the sides, the sections' top padding above and the bottom inset below.
// Views can be replaced as the page rebuilds.
#pragma once

#include "app/ui_toolkit/lists/scroll_view.h"
#include "app/ui_toolkit/view.h"

#include <QMarginsF>
#include <QPointer>

#include <memory>
#include <vector>

namespace quorvex::ui {
class WidgetSliver;
}

namespace quorvex::views {

// Children top to bottom inside a padding, each as tall as it measures;
// hidden ones take no room. `fill` gives each the whole inner width;
// `centredNarrow` lets a child be as narrow as it measures (at most its
// maximum width) and centres it.
class PaddedColumn : public ui::View {
 public:
  enum class Width { fill, centredNarrow };
  explicit PaddedColumn(std::vector<QWidget*> children = {}, QMarginsF padding = {}, Width width = Width::fill,
                        QWidget* parent = nullptr);
  // Takes the views over; previous ones not among them are deleted.
  void setChildren(std::vector<QWidget*> children);
  std::vector<QWidget*> children() const;
  void setPadding(QMarginsF padding);
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  // The padding in effect; columns whose padding follows where they stand
  // (insets, section paddings) compute it here.
  virtual QMarginsF currentPadding() const { return padding_; }
  void relayout();
  // Also when a child changed its size: whoever holds the column measures
  // again.
  void layoutChildren() override;
  void dependenciesChanged() override;

 private:
  double place(double width, bool apply) const;

  std::vector<QPointer<QWidget>> children_;
  QMarginsF padding_;
  Width width_;
};

class PageColumnContent;

class PageColumn : public ui::ScrollView {
 public:
  explicit PageColumn(std::vector<QWidget*> children = {}, QWidget* parent = nullptr);
  ~PageColumn() override;
  // Takes the views over; the previous ones not among them are deleted.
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
