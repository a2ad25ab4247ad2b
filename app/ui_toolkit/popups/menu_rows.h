// Where a menu level's rows go: section dividers and titles, the header
// row and divider of a nested level; the width estimate of a long plain
// list from cached label widths; the window and first offset of a list
// that scrolls.
#pragma once

#include "app/ui_toolkit/popups/popup_menu_item.h"
#include "app/ui_toolkit/text_style.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace quorvex::ui {

inline constexpr double kMenuDivider = 17;
// Section title insets above and below its line.
inline constexpr double kMenuTitleAbove = 8;
inline constexpr double kMenuTitleBelow = 2;
// Rows in view of a root list that scrolls: half a row shows it scrolls.
inline constexpr double kMenuVisibleRows = 7.5;
// The widest root row (the widest card less its padding).
inline constexpr double kMenuWidestRow = 264;

struct MenuRowSlot {
  // -1 for a nested level's header row.
  int index = 0;
  double top = 0;
  double height = 0;
};
struct MenuSectionMark {
  // The divider's top, when the section has one (not at the top).
  std::optional<double> divider;
  std::optional<QString> title;
  double titleTop = 0;
};
struct MenuLevelRows {
  std::vector<MenuRowSlot> rows;
  std::vector<MenuSectionMark> sections;
  // The divider under a nested level's header.
  std::optional<double> headerDivider;
  double height = 0;
};

// Rows from the top of the content (inside the card's 8 padding).
// `rowHeight` answers per item; `titleLine` is the section title's line.
MenuLevelRows layoutMenuRows(const std::vector<PopupMenuItem>& items, bool withHeader, double headerHeight,
                             const std::function<double(const PopupMenuItem&)>& rowHeight, double titleLine);
// The row slot at content position y, or none.
std::optional<MenuRowSlot> menuRowAt(const MenuLevelRows& rows, double y);

// A root list without sub-items, subtitles or sections is built lazily.
bool menuBuildsLazily(const std::vector<PopupMenuItem>& items);

// One label's laid-out width, cached for the whole program by label,
// style, text scale and bold text; the cache is emptied before a lookup
// once it holds 1024 entries.
double menuLabelWidth(const QString& label, const TextStyle& style, double textScale, bool boldText);
std::size_t menuLabelCacheSize();
// The widest row of a long plain list: 24 (20 when ticked) + 32 with a
// glyph + the label + 24 when ticked; the scan stops once it reaches the
// widest root row.
double menuLazyWidth(const std::vector<PopupMenuItem>& items, const std::function<double(const QString&)>& labelWidth);

// The first offset of a root list that scrolls: the first ticked row
// fourth from the top of a 7.5-row window (3 rows above it), clamped.
double menuInitialOffset(const std::vector<PopupMenuItem>& items, double rowExtent);
// The offset that shows [top, top + height] at alignment 6/13 of a window
// of `viewport`, clamped to the scroll range.
double menuRevealOffset(double top, double height, double viewport, double contentHeight);

}  // namespace quorvex::ui
