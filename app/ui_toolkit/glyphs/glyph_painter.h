// Draws a glyph into a square at a colour and a fill amount: outlines at 0,
// bodies flooding inward as the fill rises, details shrinking away and then
// coming back punched out, lines thickening a little; solid at 1.
#pragma once

#include "app/ui_toolkit/color.h"
#include "app/ui_toolkit/glyphs/glyph.h"

#include <QSizeF>

class QPainter;

namespace quorvex::ui {

struct GlyphStrokes {
  static constexpr double kOutline = 1.8;
  static constexpr double kLineMax = 2.2;
  // The line width at a fill (clamped into 0..1).
  static double lineWidth(double fill);
  // The width of the body's flood band at a fill between 0 and 1, for a
  // body whose bounds' shorter side is `minSide`.
  static double floodWidth(double minSide, double fill);
  // How much of the details shows (1 at fill 0, 0 at 0.5, 1 again at 1).
  static double detailAmount(double fill);
  static bool knocked(double fill) { return fill > 0.5; }
};

class GlyphPainter {
 public:
  GlyphPainter(GlyphPtr glyph, double fill, Color color) : glyph_(std::move(glyph)), fill_(fill), color_(color) {}
  // Paints at the painter's origin into a square of the size's shorter side,
  // from the glyph raster cache where the painter allows.
  // Returns whether an offscreen layer was needed.
  bool paint(QPainter& painter, QSizeF size) const;
  // A layer is needed for a translucent colour or cut-outs in progress.
  bool needsLayer() const;
  bool shouldRepaint(const GlyphPainter& old) const {
    return old.glyph_ != glyph_ || old.fill_ != fill_ || !(old.color_ == color_);
  }

 private:
  // Paints every step (each fill or stroke), or only the step `only`;
  // returns how many steps the glyph has.
  int paintGlyph(QPainter& p, int only = -1) const;
  // Blits the glyph's raster at the device pixel painting would hit; false
  // where the painter's state needs the strokes themselves.
  bool blitCached(QPainter& painter, double s) const;
  GlyphPtr glyph_;
  double fill_;
  Color color_;
};

}  // namespace quorvex::ui
