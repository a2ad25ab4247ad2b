// The parts of a pager on the toolkit's scroll view: a position that keeps
// its page when the viewport changes size, the controller that hands it out,
// and a sliver of pages that each fill the viewport.
#pragma once

#include "app/ui_toolkit/lists/scroll_position.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "app/ui_toolkit/lists/sliver.h"

#include <vector>

class QWidget;

namespace quorvex::ui {

// Pages are as wide as the viewport: a new viewport extent moves the pixels
// so that the (fractional) page stays. While the viewport has no extent the
// position remembers the page it is to stand on.
class PageScrollPosition : public ScrollPosition {
 public:
  using ScrollPosition::ScrollPosition;
  // pixels ÷ viewport; the remembered page while the viewport has no extent.
  double page() const;
  // The page to stand on once the viewport has an extent.
  void rememberPage(double page) { storedPage_ = page; }

 protected:
  double correctedPixels(double oldViewport, double newViewport) const override;

 private:
  mutable double storedPage_ = 0;
};

// A scroll controller whose views scroll with PageScrollPositions.
class PageController : public ScrollController {
 public:
  std::unique_ptr<ScrollPosition> createScrollPosition(const ScrollPhysics* physics,
                                                       std::optional<double> initialPixels) const override;
  // The position of the one attached view (null otherwise).
  PageScrollPosition* pagePosition() const;
};

// Widgets laid one after another, each exactly the viewport's extent along
// the axis. A page that takes no part of the viewport (less than half a
// pixel) is hidden, so that it neither paints nor keeps focus.
class SliverFillViewport : public Sliver {
 public:
  static constexpr double kShownThreshold = 0.5;

  // The pages become children of `host` (the scroll view).
  explicit SliverFillViewport(QWidget* host) : host_(host) {}
  // Pages that leave the list are hidden.
  void setPages(std::vector<QWidget*> pages);
  const std::vector<QWidget*>& pages() const { return pages_; }
  double pageExtent() const { return extent_; }

  SliverGeometry layout(const SliverConstraints& constraints, ListViewport& viewport) override;
  int placeWidgets(WidgetPlacer& placer) override;

 private:
  QWidget* host_;
  std::vector<QWidget*> pages_;
  double extent_ = 0;
};

}  // namespace quorvex::ui
