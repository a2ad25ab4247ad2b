// The dashboard's card lists and grid measures, as plain functions.
#pragma once

#include "app/models/app_settings.h"

#include <cstddef>
#include <set>
#include <vector>

namespace quorvex::dashboard {

using Widgets = std::vector<DashboardWidget>;

bool isSupportedHere(DashboardWidget kind);
// The stored kinds this platform shows, in the stored order.
Widgets supportedWidgets(const Widgets& stored);
// Every kind this platform supports that `shown` lacks, in enumeration order.
Widgets addableWidgets(const Widgets& shown);

// The list to store after the user changed what is shown: `shown`, with
// each kind this platform cannot show put back right after the nearest
// kind before it in `stored` that is still shown (at the front when none).
Widgets keepingOtherPlatforms(const Widgets& stored, const Widgets& shown,
                              bool (*supported)(DashboardWidget) = &isSupportedHere);

// The editor's working list: cards that are leaving stay in it until their
// presence settles; `shown()` is what is saved.
class EditorCards {
 public:
  explicit EditorCards(Widgets cards = {}) : cards_(std::move(cards)) {}
  const Widgets& cards() const { return cards_; }
  Widgets shown() const;
  bool isLeaving(DashboardWidget k) const { return leaving_.count(k) != 0; }
  bool isArriving(DashboardWidget k) const { return arriving_.count(k) != 0; }
  // Each returns whether the shown list changed (and so must be saved).
  bool add(DashboardWidget kind);
  bool remove(DashboardWidget kind);
  bool reorder(std::size_t from, std::size_t to);
  // A presence ran to its end; a leaving kind goes for good.
  void settle(DashboardWidget kind);
  // The stored list was changed elsewhere: start again from it. Returns
  // whether it differed.
  bool incoming(const Widgets& cards);

 private:
  Widgets cards_;
  std::set<DashboardWidget> leaving_;
  std::set<DashboardWidget> arriving_;
};

// The editor's sway for kind index `phase` at controller value `v` (0..1
// over its period): a drop in pixels and a turn in radians.
struct SwayOffset {
  double dy = 0;
  double angle = 0;
};
SwayOffset swayOffset(double v, int phase);

// ---- desktop grid -------------------------------------------------------------------

// Columns of the desktop grid for a body width already divided by the scale.
int desktopColumnsFor(double scaledWidth);

struct GridCells {
  double cell = 0;
  // Added to both the start and the end padding, to centre the grid.
  double extra = 0;
};
// Cells for a body `maxWidth` wide with `columns` columns.
GridCells desktopGridCells(double maxWidth, int columns, double spacing, double scale);
inline double spanWidth(const GridCells& g, int span, double spacing) {
  return g.cell * span + spacing * (span - 1);
}

struct GridRowHeights {
  double status = 0, mode = 0, smallCard = 0, summary = 0;
};
GridRowHeights desktopRowHeights(bool compact, double scale);

// What fills the four-column grid below its three fixed rows.
enum class FourthRow { table, stretchedSummary, fixedSummary };
FourthRow fourthRowFor(double height, double fixed, double tableMinHeight, double summaryHeight);

// Service card columns in a four-column cell.
inline int serviceColumnsForCell(double cell, double scale) { return cell >= 290 * scale ? 2 : 1; }

// Proxy group tile columns for a content width.
int groupTileColumns(double width, double scale, bool compact);

// The single column's side inset: the column is at most 560 wide.
double columnInset(double width);

// ---- icon stack -----------------------------------------------------------------------

struct IconStackLayout {
  int shown = 0;
  int rest = 0;
  // Start offsets of the icons and, when rest >= 1, of the "+n" badge last.
  std::vector<double> offsets;
  double width = 0;
};
IconStackLayout iconStackLayout(int groups, double size);

}  // namespace quorvex::dashboard
