// A list fixture: items with known true extents behind the lazy list, one
// viewport and one scroll position, and helpers that read rows on screen.
#pragma once

#include "app/ui_toolkit/lists/list_viewport.h"
#include "app/ui_toolkit/lists/scroll_physics.h"
#include "app/ui_toolkit/lists/super_sliver_list.h"

#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace quorvex::ui::testing {

class FakeSource : public SliverChildSource {
 public:
  std::vector<double> extents;
  std::function<double(std::size_t, double)> extentAt;  // overrides `extents` when set
  std::set<std::size_t> built;
  int measures = 0;

  std::size_t itemCount() const override { return extents.size(); }
  std::optional<double> layoutChild(std::size_t index, double cross) override {
    if (index >= extents.size()) return std::nullopt;
    ++measures;
    built.insert(index);
    return extentAt ? extentAt(index, cross) : extents[index];
  }
  void childCollected(std::size_t index) override { built.erase(index); }
};

inline SuperSliverList::EstimateExtent uniformEstimate(double e) {
  return [e](std::optional<std::size_t>, double) { return e; };
}

// One frame: the layout, the end of its pass, and the relayout asked for after it.
inline void frame(ListViewport& viewport, double height, double width) {
  viewport.layout(height, width);
  if (viewport.endLayoutPass()) {
    viewport.layout(height, width);
    viewport.endLayoutPass();
  }
}

// The row's top on screen, or none when it is not built.
inline std::optional<double> rowY(const ListViewport& viewport, const SuperSliverList& list, std::size_t index) {
  for (const SliverChild& c : list.children())
    if (c.index == index && c.layoutOffset)
      return list.paintOffset() + *c.layoutOffset - list.constraints().scrollOffset;
  (void)viewport;
  return std::nullopt;
}

inline std::optional<double> rowExtent(const SuperSliverList& list, std::size_t index) {
  for (const SliverChild& c : list.children())
    if (c.index == index) return c.extent;
  return std::nullopt;
}

}  // namespace quorvex::ui::testing
