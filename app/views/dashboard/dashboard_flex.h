// The one run layout the dashboard's cards are composed with: children in a
// row or a column with a gap, each at its natural extent or sharing what is
// left by flex, placed across at the start, centre or stretched. Fixed gaps
// and flexible spaces are children too (`DashboardFlex::gap`, `space`).
#pragma once

#include "app/ui_toolkit/view.h"

#include <QMarginsF>

#include <optional>
#include <vector>

namespace quorvex::views {

enum class FlexAxis { row, column };
enum class FlexCross { start, center, end, stretch };

class DashboardFlex : public ui::View {
 public:
  DashboardFlex(FlexAxis axis, double spacing = 0, FlexCross cross = FlexCross::start, QWidget* parent = nullptr);

  // `flex` 0: the child's natural extent; above 0: a share of what is left.
  // `main` fixes the extent along the axis.
  QWidget* add(QWidget* child, int flex = 0, std::optional<double> main = std::nullopt,
               std::optional<FlexCross> cross = std::nullopt);
  // An empty fixed gap / a flexible space.
  void gap(double extent);
  void space(int flex = 1);
  void clearChildren();
  // A new fixed extent for a child already added.
  void setMain(QWidget* child, std::optional<double> main);
  void setPadding(QMarginsF padding);
  void setSpacing(double spacing);
  // The main-axis end when nothing flexes: start (false) or centred.
  void setCenterMain(bool center) { centerMain_ = center; }
  // A child that would run past the end is left out (a row of chips
  // clipped to one line), not cut.
  void setDropOverflow(bool drop) { dropOverflow_ = drop; }

  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  struct Item {
    QWidget* widget = nullptr;
    int flex = 0;
    std::optional<double> main;
    std::optional<FlexCross> cross;
  };
  struct Placed {
    QRectF rect;
  };
  std::vector<QRectF> arrange(QSizeF size, QSizeF* natural) const;
  void relayout();
  // Now, or, while the flex is built before it is placed anywhere, once
  // it is: a card's many adds then lay out once.
  void requestLayout();

  FlexAxis axis_;
  double spacing_;
  FlexCross cross_;
  QMarginsF padding_;
  bool centerMain_ = false;
  bool dropOverflow_ = false;
  std::vector<Item> items_;
  bool pending_ = false;
};

}  // namespace quorvex::views
