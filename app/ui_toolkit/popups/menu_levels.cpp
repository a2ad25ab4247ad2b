/*
 * Derives a popup menu's open levels and the geometry of their cards without keeping state.
 * resolveMenuLevels follows the open steps down through the sub-items and gives each level its
 * width bounds, which menuLevelWidths eases in as the level unfolds. menuCardRect grows a card out
 * of its opener row, and menuCardHits tests against that same rectangle so that input matches the
 * drawing. Levels hold pointers into the caller's items, which must outlive them unchanged.
 */
#include "app/ui_toolkit/popups/menu_levels.h"

#include <algorithm>

namespace quorvex::ui {
namespace {

constexpr double kRootWidth = 160;
constexpr double kMaxWidth = 280;
constexpr double kGrowth = 1.12;
constexpr double kCardInset = 8;

double lerp(double a, double b, double t) { return a + (b - a) * t; }

}  // namespace

std::vector<PopupMenuLevel> resolveMenuLevels(const std::vector<PopupMenuItem>& items,
                                              const std::vector<PopupMenuStep>& steps) {
  std::vector<PopupMenuLevel> levels;
  levels.push_back(PopupMenuLevel{&items, nullptr, std::nullopt, 0, kRootWidth, kRootWidth, kMaxWidth});
  for (const PopupMenuStep& step : steps) {
    // This reference goes stale once push_back grows the vector, so everything needed from it is
    // computed before that call.
    const PopupMenuLevel& last = levels.back();
    if (step.rowIndex < 0 || step.rowIndex >= static_cast<int>(last.items->size())) break;
    const PopupMenuItem& opener = (*last.items)[static_cast<std::size_t>(step.rowIndex)];
    if (opener.subItems.empty()) break;
    // Each level is at least 12 % wider than its origin: 160 gives a minimum of 179.2 and a
    // maximum of 280, while 260 gives 291.2 for both, as the maximum rises with the minimum.
    const double from = std::max(step.cardWidth, last.minWidth);
    const double min = from * kGrowth;
    levels.push_back(PopupMenuLevel{&opener.subItems, &opener, step, std::max(0.0, step.rowTop - kCardInset), from,
                                    min, std::max(min, kMaxWidth)});
  }
  return levels;
}

WidthRange menuLevelWidths(const PopupMenuLevel& level, double unfold) {
  if (!level.step) return {level.minWidth, level.maxWidth};
  // At unfold 0.15, halfway through the widening, a range of 179.2 to 280 starting from 160 is
  // 169.6 to 220.
  const double t = std::clamp(unfold / 0.3, 0.0, 1.0);
  return {lerp(level.fromWidth, level.minWidth, t), lerp(level.fromWidth, level.maxWidth, t)};
}

QRectF menuCardRect(QSizeF box, const std::optional<MenuCardOrigin>& origin, double progress) {
  const QRectF full(QPointF(0, 0), box);
  if (!origin) return full;
  const QRectF row(QPointF(kCardInset, origin->top), QPointF(box.width() - kCardInset, origin->top + origin->height));
  // Edges move separately: for a box 200 wide and a row at top 50, progress 0.5 gives left 4,
  // right 196 and top 25.
  return QRectF(QPointF(lerp(row.left(), full.left(), progress), lerp(row.top(), full.top(), progress)),
                QPointF(lerp(row.right(), full.right(), progress), lerp(row.bottom(), full.bottom(), progress)));
}

double menuCardRadius(const std::optional<MenuCardOrigin>& origin, double progress) {
  if (!origin) return 24;
  // Runs from 16 at the row to 24 at the full card; the floor matters only when progress drops
  // below -2.
  return std::max(0.0, 16 + (24 - 16) * progress);
}

bool menuCardHits(QSizeF box, const std::optional<MenuCardOrigin>& origin, double progress, QPointF p) {
  const QRectF r = menuCardRect(box, origin, progress);
  // The right and bottom edges are outside, so a point on a shared edge belongs to one rectangle
  // only.
  return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

std::optional<QPointF> mapThroughPress(QPointF p, const QRectF& painted, QSizeF layout) {
  // An empty painted size would divide by zero, and an empty layout has no position to return.
  if (layout.width() <= 0 || layout.height() <= 0 || painted.width() <= 0 || painted.height() <= 0) return std::nullopt;
  return QPointF((p.x() - painted.left()) * layout.width() / painted.width(),
                 (p.y() - painted.top()) * layout.height() / painted.height());
}

}  // namespace quorvex::ui
