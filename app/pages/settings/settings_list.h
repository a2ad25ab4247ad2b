// A scrolling column of settings sections, padded like the override pages.
#pragma once

#include "app/pages/settings/override_view.h"

#include <memory>
#include <vector>

namespace quorvex::ui {
class ScrollView;
class WidgetSliver;
}  // namespace quorvex::ui

namespace quorvex::pages {

class SettingsListBody : public ui::View {
 public:
  explicit SettingsListBody(std::vector<QWidget*> children = {}, QWidget* parent = nullptr);
  ~SettingsListBody() override;
  // Takes the children over (the ones left out are the caller's to delete).
  void setChildren(std::vector<QWidget*> children);
  OverrideColumn* column() const { return column_; }
  ui::ScrollView* scroll() const { return scroll_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void pad();
  ui::ScrollView* scroll_ = nullptr;
  std::unique_ptr<ui::WidgetSliver> sliver_;
  OverrideColumn* column_ = nullptr;
};

}  // namespace quorvex::pages
