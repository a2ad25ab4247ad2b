// The tabbed body of a detail sheet or page (a connection, a captured
// exchange): one tab shows bare; more show a segmented control above the
// selected one.
#pragma once

#include "app/ui_toolkit/view.h"

#include <QString>

#include <functional>
#include <vector>

namespace quorvex::ui {
class SegmentedControlBase;
}

namespace quorvex::views {

// A tabbed body: one tab shows bare; more show a segmented control above
// the selected one. The index is clamped when the tabs shrink.
class DetailTabs : public ui::View {
 public:
  struct Tab {
    QString label;
    std::function<QWidget*()> build;
  };
  explicit DetailTabs(std::vector<Tab> tabs, QWidget* parent = nullptr);
  void setTabs(std::vector<Tab> tabs);
  void select(int index);
  int index() const { return index_; }
  int count() const { return int(tabs_.size()); }
  QWidget* content() const { return content_; }
  ui::SegmentedControlBase* control() const { return control_; }
  // The control (when shown) above the content's own height: a sheet that
  // fits its pages gets the room the tab needs.
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;

 private:
  double controlBottom(double width) const;
  void rebuild(bool contentToo);
  void place();
  std::vector<Tab> tabs_;
  int index_ = 0;
  ui::SegmentedControlBase* control_ = nullptr;
  QWidget* content_ = nullptr;
  QWidget* clip_ = nullptr;
};

}  // namespace quorvex::views
