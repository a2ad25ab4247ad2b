/*
 * Works out where the edit menu's bar and unfolded card go around a selection, as plain arithmetic
 * with no kept state. Cell widths from editMenuCellWidth go into editMenuFrame, which lets
 * editMenuFittingCells choose how many cells show, then picks a side of the anchor and keeps both
 * rectangles within the margins. The resulting EditMenuFrame is what editMenuUnfoldRect
 * interpolates while the bar turns into the card.
 */
#include "app/ui_toolkit/popups/edit_menu_layout.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quorvex::ui {
namespace {

constexpr double kSide = 16;
constexpr double kBarHeight = 44;
constexpr double kGap = 15;
constexpr double kBarPadding = 8;
constexpr double kMore = 36;
constexpr double kRow = 42;
constexpr double kCardPadding = 8;
constexpr double kCardWidth = 250;

// std::clamp is undefined when the low bound exceeds the high one, so the high bound is raised
// first; where there is too little room the low edge wins.
double clampLow(double v, double lo, double hi) { return std::clamp(v, lo, std::max(lo, hi)); }

}  // namespace

double editMenuCellWidth(double labelWidth) { return std::ceil(labelWidth) + 32; }

int editMenuFittingCells(const std::vector<double>& widths, double available) {
  const double all = std::accumulate(widths.begin(), widths.end(), 0.0);
  // The more button takes no room in this test: two cells of 100 fit in 208, though with the
  // button they would need 244.
  if (kBarPadding + all <= available) return static_cast<int>(widths.size());
  int n = 0;
  double sum = kBarPadding + kMore;
  for (double w : widths) {
    if (sum + w > available) break;
    sum += w;
    ++n;
  }
  return std::max(n, 1);
}

EditMenuFrame editMenuFrame(const std::vector<double>& cellWidths, QSizeF screen, const QMarginsF& padding,
                            const QMarginsF& viewInsets, const QRectF& anchor) {
  const double left = kSide;
  const double top = padding.top();
  const double right = std::max(screen.width() - kSide, kSide);
  const double bottom = std::max(screen.height() - std::max(padding.bottom(), viewInsets.bottom()), top);
  const double available = right - kSide;
  EditMenuFrame f;
  f.cells = editMenuFittingCells(cellWidths, available);
  f.allFit = f.cells == static_cast<int>(cellWidths.size());
  const double sumAll = std::accumulate(cellWidths.begin(), cellWidths.end(), 0.0);
  // The count can exceed the list, since an empty list with less than 8 available still gives 1;
  // the cap keeps the iterator in range.
  const double sumShown =
      std::accumulate(cellWidths.begin(), cellWidths.begin() + std::min<std::size_t>(f.cells, cellWidths.size()), 0.0);
  const double barWidth = f.allFit ? kBarPadding + sumAll : std::min(sumShown + kBarPadding + kMore, available);

  const double above = anchor.top() - kGap - kBarHeight;
  const double belowTop = anchor.bottom() + kGap;
  const bool fitsAbove = top <= above;
  const bool fitsBelow = belowTop + kBarHeight <= bottom;
  // A selection centred in the lower half prefers the bar above it, one in the upper half prefers
  // it below. When neither side fits, the preferred side stays and the clamp moves the bar back on
  // screen.
  if (anchor.center().y() >= (top + bottom) / 2) {
    f.below = !fitsAbove && fitsBelow;
  } else {
    f.below = fitsBelow || !fitsAbove;
  }
  const double barTop = clampLow(f.below ? belowTop : above, top, bottom - kBarHeight);
  const double barLeft = clampLow(anchor.center().x() - barWidth / 2, left, right - barWidth);
  f.bar = QRectF(barLeft, barTop, barWidth, kBarHeight);

  const double cardHeight = std::min(static_cast<double>(cellWidths.size()) * kRow + 2 * kCardPadding, bottom - top);
  const double cardWidth = std::min(available, kCardWidth);
  const double cardLeft = clampLow(anchor.center().x() - cardWidth / 2, left, right - cardWidth);
  // The card starts at the bar's top and rises only as far as its height demands: with top 0,
  // bottom 800 and eight rows (352 high), a bar at 600 gives a card at 448.
  const double cardTop = std::max(top, std::min(barTop, std::max(top, bottom - cardHeight)));
  f.card = QRectF(cardLeft, cardTop, cardWidth, cardHeight);
  f.bounds = (f.allFit ? f.bar : f.bar.united(f.card)).adjusted(-4, -4, 4, 4);
  return f;
}

// The fraction is not clamped, so a value past 1 extrapolates beyond the card.
QRectF editMenuUnfoldRect(const EditMenuFrame& f, double u) {
  return QRectF(f.bar.left() + (f.card.left() - f.bar.left()) * u, f.bar.top() + (f.card.top() - f.bar.top()) * u,
                f.bar.width() + (f.card.width() - f.bar.width()) * u,
                f.bar.height() + (f.card.height() - f.bar.height()) * u);
}

}  // namespace quorvex::ui
