// The levels of a popup menu derived from its open steps, their width
// constraints while a level unfolds, and the card a level is drawn in,
// which grows out of the row that opened it.
#pragma once

#include "app/ui_toolkit/popups/popup_menu_item.h"

#include <QRectF>

#include <optional>
#include <vector>

namespace quorvex::ui {

// One open sub-level: where its opener row was.
struct PopupMenuStep {
  int rowIndex = 0;
  // In the menu's own coordinates; 0 when the row could not be measured.
  double rowTop = 0;
  double rowHeight = 0;
  // The opener row's width plus the card's two 8 insets; 160 unmeasured.
  double cardWidth = 160;
};

struct PopupMenuLevel {
  const std::vector<PopupMenuItem>* items = nullptr;
  const PopupMenuItem* parent = nullptr;
  std::optional<PopupMenuStep> step = std::nullopt;
  double top = 0;
  double fromWidth = 160;
  double minWidth = 160;
  double maxWidth = 280;
};

// Root first. A step whose row no longer exists, or no longer has
// sub-items, ends the list there. The levels point into `items`.
std::vector<PopupMenuLevel> resolveMenuLevels(const std::vector<PopupMenuItem>& items,
                                              const std::vector<PopupMenuStep>& steps);

struct WidthRange {
  double min = 0;
  double max = 0;
  bool operator==(const WidthRange&) const = default;
};
// A nested card starts as wide as the card it came from and reaches its
// settled range by unfold 0.3; the root keeps its range throughout.
WidthRange menuLevelWidths(const PopupMenuLevel& level, double unfold);

// The row a nested card grows from, inside the card's box.
struct MenuCardOrigin {
  double height = 0;
  double top = 0;
};
// From the opener row (8 in on both sides) to the full box, by `progress`
// unclamped (the spring overshoots); the root card is the full box.
QRectF menuCardRect(QSizeF box, const std::optional<MenuCardOrigin>& origin, double progress);
double menuCardRadius(const std::optional<MenuCardOrigin>& origin, double progress);
// A half-grown card lets pointers through outside its current rectangle.
bool menuCardHits(QSizeF box, const std::optional<MenuCardOrigin>& origin, double progress, QPointF p);

// Maps a position in the painted (press-stretched) rectangle back to the
// box's layout coordinates, so hits land on the row the user sees.
std::optional<QPointF> mapThroughPress(QPointF p, const QRectF& painted, QSizeF layout);

}  // namespace quorvex::ui
