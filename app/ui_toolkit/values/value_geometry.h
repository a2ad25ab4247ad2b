// Geometry, colours and value maps of the value controls (check box and
// marks, segmented control, slider, switch) as plain functions; the widgets
// only call them.
#pragma once

#include "app/ui_toolkit/color.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

namespace quorvex::ui {

struct ColorScheme;

// ---- check box mark -------------------------------------------------------

// The tick of a mark `w` wide: short stroke then long one.
QPainterPath checkPath(double w);
double checkPathLength(double w);
// The leading part of the tick whose length is t times the whole.
QPainterPath leadingCheckPath(double w, double t);

struct CheckMarkLook {
  double ringOpacity = 0;   // 0 when no ring is drawn
  double fillOpacity = 0;
  double tickFraction = 0;  // share of the tick's length drawn
};
CheckMarkLook checkMarkLook(double t);

// Turns (0..0.5) of the expand triangle at animation value `v`.
double expandTurns(double v);

// ---- segmented control ----------------------------------------------------

// Directional alignment (-1 start .. +1 end) of the thumb under segment i of n.
double segmentAlignment(int index, int count);
// The thumb inside `inner` at `alignment`, mirrored for right-to-left.
QRectF segmentThumbRect(const QRectF& inner, int count, double alignment, bool rtl);

// ---- slider ----------------------------------------------------------------

struct SliderRange {
  double value = 0;
  double min = 0;
  double max = 1;
  std::optional<int> divisions;  // below 1 counts as continuous
};

// Divisions in force: none when not given or below 1.
std::optional<int> sliderDivisions(std::optional<int> divisions);
// value -> 0..1 (0 for an empty or non-finite range or value).
double sliderNormalized(const SliderRange& r);
// 0..1 -> value, snapped to the divisions.
double sliderSnapped(const SliderRange& r, double t);
// Pointer x -> t, not clamped (0 when the usable width is empty).
double sliderNormalizedAt(double x, double width, double inset, bool rtl);
// One keyboard step in `direction` (+1/-1): the new value.
double sliderAdjusted(const SliderRange& r, int direction);

struct SliderAccessibleTexts {
  QString value, increased, decreased;
};
SliderAccessibleTexts sliderAccessibleTexts(const SliderRange& r);

// Thumb centre x of the bubble and painter: inset + usable * t'.
double sliderThumbX(double width, double inset, double t, bool rtl);

struct GappedTrackStop {
  QPointF centre;
  bool active = false;
};
struct GappedTrack {
  std::optional<QRectF> left, right;  // skipped when of no width
  QRectF thumb;
  std::vector<GappedTrackStop> stops;
  bool leftActive = true;  // the left piece is the active one
};
GappedTrack gappedTrack(QSizeF size, double t, double activation, std::optional<int> divisions, bool rtl);

struct GappedTrackColors {
  Color active, inactive, activeStop, inactiveStop;
};
GappedTrackColors gappedTrackColors(const ColorScheme& scheme, bool enabled);

// The bubble above the slider: (textWidth + 16) x 32 ending 10 above it.
QRectF sliderBubbleRect(double thumbX, double textWidth);

// ---- switch ----------------------------------------------------------------

QRectF switchTrackRect(QSizeF box);
QSizeF switchThumbSize(double toggle, double press);
QPointF switchThumbCentre(const QRectF& track, double position, bool rtl);

struct SwitchColors {
  Color track, thumb;
};
SwitchColors switchColors(const ColorScheme& scheme, double toggle, bool enabled);
// The thumb's fill after the press effect, without glass.
Color switchPressedThumb(Color thumb, double press);

}  // namespace quorvex::ui
