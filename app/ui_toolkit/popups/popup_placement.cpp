/*
 * Works out, with plain arithmetic in overlay coordinates, how large a popup may be, where its
 * top-left corner goes and how long its close runs. For both kinds of popup the size limit comes
 * first, and the measured size then goes into the position step, which clamps to the same edges.
 * The only state changed is the caller's pin, written on a fresh placement and read on later ones.
 */
#include "app/ui_toolkit/popups/popup_placement.h"

#include <algorithm>
#include <cmath>

namespace quorvex::ui {
namespace {

QMarginsF marginsOf(const QMarginsF& insets) {
  return insets + QMarginsF(kPopupMargin, kPopupMargin, kPopupMargin, kPopupMargin);
}

// Lower bound wins when the range is empty.
double clampPreferLow(double v, double lo, double hi) { return std::clamp(v, lo, std::max(lo, hi)); }

}  // namespace

QSizeF popupMaxSize(const PopupLayoutInputs& in, QSizeF overall) {
  const QMarginsF m = marginsOf(in.insets);
  return {std::max(overall.width() - m.left() - m.right(), 0.0),
          std::max(overall.height() - m.top() - m.bottom(), 0.0)};
}

QPointF popupPosition(const PopupLayoutInputs& in, QSizeF overall, QSizeF popup, PopupPin* pin) {
  const QMarginsF m = marginsOf(in.insets);
  const double w = popup.width();
  const double h = popup.height();
  const double maxLeft = overall.width() - m.right() - w;
  const double maxTop = overall.height() - m.bottom() - h;
  const QRectF& a = in.anchor;
  // The pin holds only while inputs and overall size are unchanged, so a resize or a moved anchor
  // places the popup afresh.
  const std::optional<QPointF> corner = pin ? pin->cornerFor(in, overall) : std::nullopt;
  double x = 0;
  double y = 0;
  if (corner) {
    x = corner->x() - w;
    y = corner->y();
  } else {
    switch (in.placement) {
      case PopupPlacement::overAnchorEnd:
        x = a.right() - w;
        y = a.top() - 8;
        break;
      case PopupPlacement::overAnchorStart:
        x = a.left();
        y = a.top() - 8;
        break;
      case PopupPlacement::belowPoint: {
        x = a.left();
        bool placed = false;
        if (in.avoid) {
          if (in.avoid->top() - 8 - h >= m.top()) {
            y = in.avoid->top() - 8 - h;
            placed = true;
          } else if (in.avoid->bottom() + 8 <= maxTop) {
            y = in.avoid->bottom() + 8;
            placed = true;
          }
        }
        // Goes above only if it overflows below and fits above; otherwise it stays below and the
        // clamp pulls it up, perhaps over the anchor.
        if (!placed) y = (a.bottom() > maxTop && a.top() - h >= m.top()) ? a.top() - h : a.bottom();
        break;
      }
    }
  }
  // Over an anchor in the top margin the popup may rise into the margin,
  // never into the inset.
  const double minTop = in.placement == PopupPlacement::belowPoint ? m.top()
                                                                    : std::max(in.insets.top(), std::min(m.top(), y));
  x = clampPreferLow(x, m.left(), maxLeft);
  y = clampPreferLow(y, minTop, maxTop);
  // Stored after clamping, so later sizes grow from the corner actually shown.
  if (pin && !corner) *pin = PopupPin{true, in, overall, QPointF(x + w, y)};
  return {x, y};
}

Duration popupCloseDuration(bool hasSourceImage) {
  return std::chrono::milliseconds(hasSourceImage ? 500 : 200);
}

Duration popupReverseDuration(double value, bool hasSourceImage) {
  // A reverse from 0.5 covers half the range, so 200 ms becomes 400 ms; the floor avoids dividing
  // by zero.
  const double v = std::max(value, 0.001);
  return Duration(static_cast<Duration::rep>(std::llround(static_cast<double>(popupCloseDuration(hasSourceImage).count()) / v)));
}

QSizeF CaretPopupLayout::maxSize(QSizeF overall) const {
  const double below = overall.height() - insets.bottom() - 8 - (caret.bottom() + 4);
  const double above = caret.top() - 4 - (insets.top() + 8);
  return {std::clamp(overall.width() - insets.left() - insets.right() - 16, 0.0, 400.0),
          std::clamp(std::max(below, above), 0.0, 400.0)};
}

QPointF CaretPopupLayout::position(QSizeF overall, QSizeF popup) const {
  const double bottomLimit = overall.height() - insets.bottom() - 8;
  const double topLimit = insets.top() + 8;
  const double below = bottomLimit - (caret.bottom() + 4);
  const double above = caret.top() - 4 - topLimit;
  double y = caret.bottom() + 4;
  // With height 600, no insets and a caret from 400 to 420, there is 168 below and 388 above, so a
  // popup 200 high lands at 196.
  if (popup.height() > below && below < above) y = caret.top() - 4 - popup.height();
  const double x = clampPreferLow(caret.left(), insets.left() + 8, overall.width() - insets.right() - 8 - popup.width());
  return {x, clampPreferLow(y, topLimit, bottomLimit - popup.height())};
}

}  // namespace quorvex::ui
