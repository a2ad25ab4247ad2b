// Where the bar search comes from and where its parts go: the origin
// measured from the bar's first action view, the field, trailing row and
// cancel button inside the bar (mirrored in right-to-left text), the boxes
// they take at each frame of the motion, and the keyword strip's gaps.
// Plain functions, tested directly.
#pragma once

#include "app/views/search_motion.h"

#include <QMarginsF>
#include <QRectF>
#include <QRegion>

#include <optional>
#include <vector>

namespace quorvex::views {

// In the coordinates of the bar.
struct SearchOrigin {
  QRectF from;  // the pill holding the search button
  QRectF to;    // the same pill once the button has left it
  std::optional<QRectF> droplet;  // a bar-button square on the leading button
  bool standalone = false;
  std::optional<QRectF> field;  // the field when the search last closed

  SearchOrigin withField(std::optional<QRectF> f) const {
    SearchOrigin o = *this;
    o.field = f;
    return o;
  }
  QRectF at(double t) const;
  // From the centre of `from` to the centre of `field` (0 without one).
  double toField() const;
  bool operator==(const SearchOrigin&) const = default;
};

// A rectangle that can be drawn from: finite, not negative in size.
bool isUsableRect(const QRectF& r);

// From the first action view L, the search button inside a group G (none
// when it is alone) and the leading button D, with the bar button side B.
// None when any of them is given but not usable.
std::optional<SearchOrigin> searchOriginOf(const QRectF& lead, const std::optional<QRectF>& groupButton,
                                           const std::optional<QRectF>& leading, double buttonSide);

// How the search goes back, from where it came.
SearchReturn searchReturnOf(const std::optional<SearchOrigin>& origin, bool compactBar);

struct BarSearchInput {
  double width = 0;
  double height = 0;
  QMarginsF padding;  // the view padding (start = left in left-to-right text)
  bool cancelButton = false;
  double trailingWidth = 0;
  double buttonSide = 40;
  bool rightToLeft = false;
};
struct BarSearchGeometry {
  QRectF field;
  QRectF trailing;
  std::optional<QRectF> cancel;
  // What the field grows from when there is no origin: a button square at
  // the field's end.
  QRectF fallback;
};
BarSearchGeometry barSearchGeometry(const BarSearchInput& in);
// B x count + 8 x (count - 1) for two or more views.
double trailingWidthOf(int views, double buttonSide);

// The boxes of one frame.
struct BarSearchBoxes {
  QRectF field;
  std::optional<QRectF> trailing;
  std::optional<QRectF> cancel;
};
BarSearchBoxes barSearchBoxes(const SearchFrame& f, const BarSearchGeometry& g,
                              const std::optional<SearchOrigin>& origin, bool hasTrailing, double buttonSide,
                              bool rightToLeft);
// Where the bar search at rest takes presses: its boxes, each grown by the
// reach of the field's elastic press (which also bounds what it paints).
QRegion barSearchPressArea(const BarSearchBoxes& boxes, double reach = 16);

// The gap before each keyword: 0 for the first, then 20 before one that
// starts a section, else 8.
std::vector<double> keywordGaps(const std::vector<bool>& startsSection);
// A chip is at most the strip width less 32, never below 0.
double keywordMaxWidth(double stripWidth);

}  // namespace quorvex::views
