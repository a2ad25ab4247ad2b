// Geometry of the floating dock, as plain functions the widgets and the
// gesture code share: frame sizes, slot layout, positions under a pointer,
// the lens rectangle, label fitting, the hit slop and the lens tint split.
#pragma once

#include "app/ui_toolkit/color.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include <optional>

namespace quorvex::ui {

// Where the slots sit inside the pill's inner box.
struct DockLayout {
  double leadingInset = 0;
  double lensWidth = 0;
  double pitch = 0;
  bool operator==(const DockLayout&) const = default;
};

namespace dock {

inline constexpr double kSideMargin = 21;
inline constexpr double kTopGap = 8;
inline constexpr double kPillPadding = 4;
inline constexpr double kCellCap = 86;
inline constexpr double kHitSlop = 8;
inline constexpr double kSlideThreshold = 18;
inline constexpr double kOverscroll = 0.35;

// What the pill paints with.
inline constexpr double kGlyphSize = 28;
inline constexpr double kGlyphLabelGap = 2;
inline constexpr double kLabelFontSize = 10;
inline constexpr double kLabelLineHeight = 1.45;  // 14.5 px at the normal size
inline constexpr int kLabelWeight = 500;
inline constexpr double kLabelPadding = 2;  // on each side of a label
inline constexpr double kPressReach = 16;    // the pill's elastic swell
// The selection pill: secondary at tone 4 (dark) or 90 (light) under glass,
// fading as the lens lifts; onSurface over the raised level without glass.
inline constexpr double kGlassSelectionToneDark = 4;
inline constexpr double kGlassSelectionToneLight = 90;
inline constexpr double kGlassSelectionAlpha = 0.85;
inline constexpr double kLiftedSelectionAlpha = 0.08;
inline constexpr double kHoverAlpha = 0.08;
inline constexpr double kFocusFillAlpha = 0.1;
inline constexpr double kFocusRingWidth = 2;

// 52 + the text-scaled 10: 62 at normal size.
double heightOf(double textScale);
// The view's bottom padding, but at least 21.
double bottomMarginOf(double bottomPadding);
// What the dock covers at the bottom of the page.
double insetOf(double textScale, double bottomPadding);
// The pill's width in a dock frame `frameWidth` wide (before the 21 px
// margins) for `count` destinations: capped at n × 86 + 16 below five.
double pillWidth(double frameWidth, int count);

// The slot layout for an inner box `innerWidth` wide.
DockLayout dockLayout(double innerWidth, int count);
// Slot i's centre from the inner box's start edge.
double slotCentre(const DockLayout& layout, int index);
// Slot i's cell, one pitch wide and the inner box's height, from the start
// edge.
QRectF cellRect(const DockLayout& layout, int index, double innerHeight);
// The hover pill at `position` (slot units), one lens wide, from the start
// edge.
QRectF hoverRect(const DockLayout& layout, double position, double innerHeight);
// A rectangle told from the start edge of a box `boxWidth` wide, in the
// box's left-to-right coordinates: mirrored across it in right-to-left text.
QRectF fromStartEdge(const QRectF& rect, double boxWidth, bool rightToLeft);

int lastIndex(int count);
// Rounded (halves away from zero) and clamped to [0, last].
int indexAt(double position, int count);
double leanAt(double position, int count);
// The lens position in slot units under `x` measured from the pill's start
// edge (already mirrored in right-to-left text). A pitch of zero or less
// puts every position at slot 0.
double positionAt(double x, const DockLayout& layout, int count);

// The lens rectangle in inner-box coordinates, not shifted by the leading
// inset.
QRectF lensRect(double innerHeight, double lift, double pitch, double position, double jelly, double lensWidth);

// The one-line label scale for available width `available` and the widest
// label `widest`: A / W but never below 0.9 when it does not fit, else 1.
double labelScale(double available, double widest);
bool labelCut(double width, double scale, double available);

// The hit slop of a box of `size`: where a press at `p` lands on the box's
// horizontal spine, or none when it misses (outside by more than 8 px, or an
// empty box). A press inside lands where it is.
std::optional<QPointF> hitSlopTarget(QSizeF size, QPointF p);

// How an item of the dock paints under the lens.
struct LensTintPlan {
  QRectF lensBounds;      // in the item's coordinates
  QTransform outside;     // parallax only
  QTransform inside;      // parallax and magnification
  bool needsSplit = false;  // false: paint once through `outside`, no layers
};
// For an item box `itemSize` (its width is one pitch) at `index`.
LensTintPlan lensTintPlan(QSizeF itemSize, double lensPosition, int index, double lensWidth, double jelly,
                          double lift, double parallax, bool rightToLeft);

// The least opacity (in steps of 0.02) at which `veil` laid over a glass
// pane whose mean colour is `pane` gives `label` at least `minContrast`
// against it; 1 when nothing less does.
double legibilityVeilAlpha(const Color& pane, const Color& veil, const Color& label, double minContrast = 4.5);
double contrastBetween(const Color& a, const Color& b);

}  // namespace dock
}  // namespace quorvex::ui
