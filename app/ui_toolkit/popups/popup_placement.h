// Where an anchored popup goes: the child's constraints and its top-left
// corner inside the overlay, with the pin that keeps a growing popup's
// top-right corner in place; the close timing of the route; the caret
// popup's layout.
#pragma once

#include "app/ui_toolkit/motion.h"

#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace quorvex::ui {

enum class PopupPlacement { overAnchorEnd, overAnchorStart, belowPoint };

// What a placement depends on besides the sizes. `insets` are the view's
// padding and keyboard insets; the popup keeps 16 more from every edge.
struct PopupLayoutInputs {
  QRectF anchor;
  QMarginsF insets;
  PopupPlacement placement = PopupPlacement::belowPoint;
  std::optional<QRectF> avoid = std::nullopt;
  // Same anchor, insets, placement and avoided rectangle.
  bool placesLike(const PopupLayoutInputs& o) const {
    return anchor == o.anchor && insets == o.insets && placement == o.placement && avoid == o.avoid;
  }
};

// The popup's top-right corner after its first layout, for the overall
// size and inputs it was placed with.
struct PopupPin {
  bool held = false;
  PopupLayoutInputs inputs;
  QSizeF overall;
  QPointF topRight;
  std::optional<QPointF> cornerFor(const PopupLayoutInputs& in, QSizeF size) const {
    if (!held || size != overall || !inputs.placesLike(in)) return std::nullopt;
    return topRight;
  }
};

inline constexpr double kPopupMargin = 16;

// Largest popup size for an overlay of `overall`.
QSizeF popupMaxSize(const PopupLayoutInputs& in, QSizeF overall);
// The popup's top-left corner. With a pin, a popup placed alike at the same
// overall size keeps its pinned top-right corner; one placed afresh is
// pinned.
QPointF popupPosition(const PopupLayoutInputs& in, QSizeF overall, QSizeF popup, PopupPin* pin = nullptr);

inline constexpr Duration kPopupOpenDuration = std::chrono::milliseconds(450);
// How long any close takes, however far the opening had come.
Duration popupCloseDuration(bool hasSourceImage);
// The reverse duration to set on a controller at `value` so that the
// reverse from there lasts popupCloseDuration.
Duration popupReverseDuration(double value, bool hasSourceImage);

// A popup at a text caret, at most 400 x 400, below the caret unless it
// does not fit there and there is more room above.
struct CaretPopupLayout {
  QRectF caret;
  QMarginsF insets;
  QSizeF maxSize(QSizeF overall) const;
  QPointF position(QSizeF overall, QSizeF popup) const;
  bool operator==(const CaretPopupLayout& o) const { return caret == o.caret && insets == o.insets; }
};

}  // namespace quorvex::ui
