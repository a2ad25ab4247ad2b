#pragma once

#include "app/ui_toolkit/view.h"

#include <memory>

namespace quorvex::ui {
class ScrollView;
class WidgetSliver;
}  // namespace quorvex::ui

namespace quorvex::views {

// One view in a scroll of its own, with no padding. `fit`: it measures at
// the view's own height (as wide as the room), so a fitting sheet fits it,
// and lays out at once when resized; `fill`: it only fills the room given.
// The content can be replaced (null: none yet).
class ScrollColumn : public ui::View {
 public:
  enum class Size { fit, fill };
  explicit ScrollColumn(QWidget* content = nullptr, Size size = Size::fit, QWidget* parent = nullptr);
  ~ScrollColumn() override;
  ui::ScrollView* scroll() const { return scroll_; }
  QWidget* content() const { return content_; }
  // Shows `content` instead (the one before is deleted) and lays it out.
  void setContent(QWidget* content);
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* content_ = nullptr;
  Size size_;
  ui::ScrollView* scroll_;
  std::unique_ptr<ui::WidgetSliver> sliver_;
};

}  // namespace quorvex::views
