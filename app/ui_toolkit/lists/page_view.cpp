/*
 * Lays out widgets as viewport-sized pages and keeps the current page steady when that size
 * changes. The position converts between pixels and a fractional page, and the controller makes
 * such positions. The sliver works in two passes: layout stores the page extent, and placeWidgets
 * then uses it to place or hide each page.
 */
#include "app/ui_toolkit/lists/page_view.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {

double PageScrollPosition::page() const {
  const double v = viewportDimension();
  return v > 0 ? pixels() / v : storedPage_;
}

// At width 400 and pixels 600 the page is 1.5, so a width of 500 gives 750. Shrinking to 0 stores
// 1.5 and returns 0; growing again from 0 skips the store and multiplies the kept page back.
double PageScrollPosition::correctedPixels(double oldViewport, double newViewport) const {
  if (oldViewport == newViewport) return pixels();
  // From a viewport without extent the remembered page counts.
  if (oldViewport > 0) storedPage_ = pixels() / oldViewport;
  return newViewport > 0 ? storedPage_ * newViewport : 0.0;
}

std::unique_ptr<ScrollPosition> PageController::createScrollPosition(const ScrollPhysics* physics,
                                                                     std::optional<double> initialPixels) const {
  return std::make_unique<PageScrollPosition>(physics, initialPixels);
}

PageScrollPosition* PageController::pagePosition() const { return dynamic_cast<PageScrollPosition*>(position()); }

void SliverFillViewport::setPages(std::vector<QWidget*> pages) {
  for (QWidget* old : pages_)
    if (old && std::find(pages.begin(), pages.end(), old) == pages.end()) old->hide();
  std::erase(pages, nullptr);
  for (QWidget* p : pages)
    if (p->parentWidget() != host_) p->setParent(host_);
  pages_ = std::move(pages);
}

SliverGeometry SliverFillViewport::layout(const SliverConstraints& c, ListViewport&) {
  // An unbounded or negative extent counts as 0, and placeWidgets then hides the pages.
  extent_ = std::isfinite(c.viewportMainAxisExtent) ? std::max(0.0, c.viewportMainAxisExtent) : 0.0;
  return boxSliverGeometry(c, static_cast<double>(pages_.size()) * extent_);
}

int SliverFillViewport::placeWidgets(WidgetPlacer& placer) {
  const SliverConstraints& c = constraints();
  const double view = c.viewportMainAxisExtent;
  int shown = 0;
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    QWidget* page = pages_[i];
    const double main = paintOffset() + static_cast<double>(i) * extent_ - c.scrollOffset;
    // With extent 400 and scroll 600, page 1 lies at -200 and shows 200; page 3 lies at 600, gives
    // -200 and is hidden.
    const double visible = std::min(main + extent_, view) - std::max(main, 0.0);
    if (extent_ > 0 && visible > kShownThreshold) {
      placer.place(page, SliverPaintRect{main, extent_, crossAxisOffset(), c.crossAxisExtent});
      ++shown;
    } else if (!page->isHidden()) {
      page->hide();
    }
  }
  return shown;
}

}  // namespace quorvex::ui
