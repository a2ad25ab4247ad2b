/*
 * Computes the vertical layout of a menu level, the width of its labels and the scroll offsets of
 * a long list. layoutMenuRows stacks the header, dividers, titles and rows into slots, and
 * menuRowAt searches those slots for a position. For plain lists, menuLazyWidth estimates the
 * width from labels measured by a callback, a job menuLabelWidth can do through a program-wide
 * cache. The offset functions depend only on their arguments.
 */
#include "app/ui_toolkit/popups/menu_rows.h"

#include "app/ui_toolkit/text.h"

#include <QHash>

#include <unordered_map>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace quorvex::ui {
namespace {

// Holds everything that decides a measured width; leaving one out would return a width measured
// under other settings.
struct LabelKey {
  QString label;
  TextStyle style;
  double textScale;
  bool bold;
  bool operator==(const LabelKey& o) const {
    return label == o.label && style == o.style && textScale == o.textScale && bold == o.bold;
  }
};

// Style fields that change a width; equal keys hash alike.
std::size_t hashOf(const LabelKey& k) {
  std::size_t h = qHash(k.label);
  // Only the font size and weight of the style enter the hash. Styles that differ elsewhere share
  // a hash and are told apart by operator==.
  h ^= std::hash<double>()(k.style.fontSize.value_or(0)) + 0x9e3779b9 + (h << 6) + (h >> 2);
  h ^= std::hash<int>()(k.style.fontWeight.value_or(0)) + 0x9e3779b9 + (h << 6) + (h >> 2);
  h ^= std::hash<double>()(k.textScale) + (k.bold ? 0x51 : 0);
  return h;
}

struct LabelHash {
  std::size_t operator()(const LabelKey& k) const { return hashOf(k); }
};

std::unordered_map<LabelKey, double, LabelHash>& labelCache() {
  static std::unordered_map<LabelKey, double, LabelHash> cache;
  return cache;
}

}  // namespace

MenuLevelRows layoutMenuRows(const std::vector<PopupMenuItem>& items, bool withHeader, double headerHeight,
                             const std::function<double(const PopupMenuItem&)>& rowHeight, double titleLine) {
  MenuLevelRows out;
  double y = 0;
  if (withHeader) {
    out.rows.push_back({-1, 0, headerHeight});
    y = headerHeight;
    out.headerDivider = y;
    y += kMenuDivider;
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    const PopupMenuItem& item = items[i];
    if (item.section) {
      MenuSectionMark mark;
      // The level's first item gets no divider even when it opens a section; under a header, the
      // header's own divider already separates it.
      if (i > 0) {
        mark.divider = y;
        y += kMenuDivider;
      }
      // With a first row of 42 and a title line of 20, a titled second item has its divider at 42,
      // its title at 67 and its row at 89.
      if (item.section->title) {
        mark.title = item.section->title;
        mark.titleTop = y + kMenuTitleAbove;
        y += kMenuTitleAbove + titleLine + kMenuTitleBelow;
      }
      out.sections.push_back(mark);
    }
    const double h = rowHeight(item);
    out.rows.push_back({static_cast<int>(i), y, h});
    y += h;
  }
  out.height = y;
  return out;
}

std::optional<MenuRowSlot> menuRowAt(const MenuLevelRows& rows, double y) {
  for (const MenuRowSlot& r : rows.rows) {
    // Each slot includes its top and excludes its bottom, so touching rows never both match.
    // Positions on dividers and titles match no row.
    if (y >= r.top && y < r.top + r.height) return r;
  }
  return std::nullopt;
}

bool menuBuildsLazily(const std::vector<PopupMenuItem>& items) {
  return std::all_of(items.begin(), items.end(), [](const PopupMenuItem& i) {
    return i.subItems.empty() && !i.subtitle && !i.section;
  });
}

double menuLabelWidth(const QString& label, const TextStyle& style, double textScale, bool boldText) {
  auto& cache = labelCache();
  if (cache.size() >= 1024) cache.clear();
  LabelKey key{label, style, textScale, boldText};
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  TextStyle s = style;
  // Bold text raises the weight to at least 700 and keeps a heavier one; an unset weight counts as
  // 400. The key keeps the style as given, with the flag beside it.
  if (boldText) s.fontWeight = std::max(s.fontWeight.value_or(400), 700);
  TextPainter t({TextRun{label, s}}, 1, textScale);
  const double w = t.maxIntrinsicWidth();
  cache.emplace(std::move(key), w);
  return w;
}

std::size_t menuLabelCacheSize() { return labelCache().size(); }

double menuLazyWidth(const std::vector<PopupMenuItem>& items,
                     const std::function<double(const QString&)>& labelWidth) {
  double widest = 0;
  for (const PopupMenuItem& item : items) {
    const bool ticked = item.checked.value_or(false);
    // A label of 100 with a glyph needs 156 unticked and 176 ticked.
    const double w = (ticked ? 20 : 24) + (item.glyph ? 32 : 0) + labelWidth(item.label) + (ticked ? 24 : 0);
    widest = std::max(widest, w);
    // No wider row could matter past this point, so the remaining labels are not measured. The
    // result itself is not capped and may exceed the limit.
    if (widest >= kMenuWidestRow) break;
  }
  return widest;
}

double menuInitialOffset(const std::vector<PopupMenuItem>& items, double rowExtent) {
  const auto it = std::find_if(items.begin(), items.end(), [](const PopupMenuItem& i) { return i.checked.value_or(false); });
  if (it == items.end()) return 0;
  const double n = static_cast<double>(items.size());
  const double window = std::min(n, kMenuVisibleRows) * rowExtent;
  const double index = static_cast<double>(it - items.begin());
  // For 20 rows of 40 the window is 300 and the largest offset 500: a tick at index 10 gives 280,
  // index 1 gives 0 and index 19 gives 500.
  return std::clamp((index - 3) * rowExtent, 0.0, std::max(n * rowExtent - window, 0.0));
}

double menuRevealOffset(double top, double height, double viewport, double contentHeight) {
  const double alignment = 6.0 / 13.0;
  // Leaves 6/13 of the spare height above the row: a row of 40 at 500 in a viewport of 300 gives
  // 500 - 120 = 380. Content shorter than the viewport clamps to 0.
  const double offset = top - alignment * (viewport - height);
  return std::clamp(offset, 0.0, std::max(0.0, contentHeight - viewport));
}

}  // namespace quorvex::ui
