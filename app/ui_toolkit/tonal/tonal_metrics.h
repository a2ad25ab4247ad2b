// The plain maths behind tonal buttons, hover marks and chips: sizes, the
// look a tonal theme takes, the mark's springs and rectangles, the chip
// looks and the optical centring of captions.
#pragma once

#include "app/ui_toolkit/color.h"
#include "app/ui_toolkit/simulation.h"

#include <QRectF>

#include <optional>

namespace quorvex::ui {

enum class TonalButtonSize { bar, docked, section, compact };

// The side of the square a button occupies.
double sideOf(TonalButtonSize size);
double iconSizeOf(TonalButtonSize size);

// Which look a tonal theme takes in its place.
struct TonalLook {
  bool goo = false;
  bool glass = false;
  // Own fills are transparent (the container or a pane draws them).
  bool transparentFill = false;
  bool operator==(const TonalLook&) const = default;
};
TonalLook tonalLookOf(bool embedded, bool glassWanted, bool onGoo);

// The hover mark's two springs: a 380 ms fade without bounce and a stiff,
// slightly underdamped slide.
const SpringDescription& markFadeSpring();
const SpringDescription& markSlideSpring();
constexpr double kMarkHiddenBelow = 0.01;
constexpr double kMarkOpacity = 0.08;

// The mark's alpha for a fade value; an overshoot above 1 paints as 1.
double markAlpha(double fade);
// A slot's visible rectangle shrunk into the mark's: 2 at the sides, 4 above
// and below.
QRectF markRectOf(const QRectF& slot);
// `r` cut by `clip` (left and top the larger, right and bottom the smaller;
// the result may be empty).
QRectF clipMarkRect(const QRectF& r, const QRectF& clip);
QRectF lerpRect(const QRectF& a, const QRectF& b, double t);
// The rectangle to paint: the slot's when there is no start, the glide
// between them otherwise, the start alone (fading in place) without a slot.
std::optional<QRectF> markPaintRect(bool hidden, const std::optional<QRectF>& slot,
                                    const std::optional<QRectF>& from, double slide);

// What a Chip shows and does for its callbacks.
struct ChipLook {
  bool deletable = false;
  bool selectedLook = false;
  bool isStatic = false;
  // Which callback a tap calls.
  enum class Tap { none, deleted, pressed } tap = Tap::none;
  double leftPadding = 16;
  double rightPadding = 16;
  bool operator==(const ChipLook&) const = default;
};
ChipLook chipLookOf(bool hasDeleted, bool hasPressed, bool selected);

constexpr double kChipGap = 6;
constexpr double kCrossSize = 16;
constexpr double kTonalChipPadX = 6;
constexpr double kTonalChipPadY = 1;
constexpr double kTonalChipRadius = 8;
constexpr double kMetaChipPadX = 4;
constexpr double kMetaChipPadY = 2;

// A tonal chip's width from its label's.
double tonalChipWidthFor(double labelWidth);
// The cap height of `fontSize` under a text scale.
double capHeightOf(double fontSize, double textScale);
// Where a child with `baseline` goes in a box `height` high so that the band
// from its baseline up one cap height sits in the middle.
double capCenteredTop(double height, double capHeight, double baseline);

}  // namespace quorvex::ui
