// A screen that holds its page frame (the scaffold) as its one child: the
// frame fills it and it measures as the frame. Who holds the screen gives
// it its room; the frame's own layout requests stay inside the frame.
#pragma once

#include "app/ui_toolkit/single_child_view.h"

namespace quorvex::views {

class PageHost : public ui::SingleChildView {
 public:
  using SingleChildView::SingleChildView;

  QSizeF measure(const ui::BoxConstraints& constraints) const override;
  // Read from `measure`, as any view's; a frame has no baseline to pass on.
  qreal minIntrinsicWidth(qreal height) const override;
  qreal maxIntrinsicWidth(qreal height) const override;
  qreal minIntrinsicHeight(qreal width) const override;
  qreal maxIntrinsicHeight(qreal width) const override;
  std::optional<qreal> baseline() const override { return std::nullopt; }

 protected:
  // Takes `page` as the frame (a replaced one is deleted); answers it.
  template <class P>
  P* hostPage(P* page) {
    setChild(page);
    return page;
  }
  // A screen that is only ever given its room (a pushed page, a sheet that
  // fills) measures as the smallest size, not as its frame.
  void setFillsOnly() { fillsOnly_ = true; }
  bool event(QEvent* event) override;

 private:
  bool fillsOnly_ = false;
};

}  // namespace quorvex::views
