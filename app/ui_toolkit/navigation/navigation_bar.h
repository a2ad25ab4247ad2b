// The plain bottom bar: an 80 px strip of equal cells, each with an icon, a
// short label and an indicator pill that grows out of its middle behind the
// selected icon. The host owns the selection.
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/glyphs/glyph.h"
#include "app/ui_toolkit/view.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace quorvex::ui {

struct NavigationDestination {
  GlyphPtr glyph;
  QString label;
};

class NavigationBarCell;

class NavigationBar : public View {
 public:
  static constexpr double kHeight = 80;
  static constexpr Duration kIndicator = std::chrono::milliseconds(500);

  explicit NavigationBar(QWidget* parent = nullptr);
  void setDestinations(std::vector<NavigationDestination> destinations);
  void setSelectedIndex(int index);
  int selectedIndex() const { return selectedIndex_; }
  // Also for the cell that is already selected.
  std::function<void(int)> onSelected;
  const std::vector<NavigationBarCell*>& cells() const { return cells_; }

  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void layoutChildren() override;

 private:
  void place();
  std::vector<NavigationDestination> destinations_;
  std::vector<NavigationBarCell*> cells_;
  int selectedIndex_ = -1;
};

class NavigationBarCell : public View {
 public:
  NavigationBarCell(NavigationDestination destination, int index, NavigationBar* bar);
  void setSelected(bool selected);
  bool selected() const { return selected_; }
  // The indicator's value t (scale and opacity).
  double indicator() const { return t_->value(); }
  // The indicator pill as it is painted now (empty at t = 0).
  QRectF indicatorRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void activate();
  NavigationDestination destination_;
  int index_;
  NavigationBar* bar_;
  bool selected_ = false;
  std::unique_ptr<AnimationController> t_;
};

}  // namespace quorvex::ui
