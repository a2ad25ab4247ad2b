// The hairline under a grouped row: a whole number of device pixels thick,
// its bottom on the device-pixel grid, starting where the title starts and
// ending 14 px before the end edge. It hides next to a highlighted row
// (pressed, emphasized, or focused by keyboard), and it is repainted on the
// grid once a row has come to rest at a new sub-pixel position.
#pragma once

#include "app/ui_toolkit/color.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <optional>
#include <set>

namespace quorvex::ui {

class InteractionStatesController;

// Line thickness in logical pixels: max(1, round(0.75 × dpr)) device pixels.
double separatorThickness(double devicePixelRatio);
// How far the bottom edge at global logical y sits past the device-pixel
// grid line at or above it, in device pixels (0 for non-finite input).
double separatorOverhang(double globalY, double devicePixelRatio);
// The line in a row of `size`: from the start marker's edge (or the row's
// edge without one) to 14 from the end edge, resting on the grid.
QRectF separatorLineRect(QSizeF size, std::optional<QRectF> marker, bool rtl, double endIndent, double overhang,
                         double devicePixelRatio);

// An overlay over its row (its parent) that paints the row's line. Mouse
// input goes through it.
class ListRowSeparator : public QWidget {
 public:
  static constexpr double kEndIndent = 14;
  explicit ListRowSeparator(QWidget* row);
  ~ListRowSeparator() override;

  void setSeparated(bool separated);
  bool separated() const { return separated_; }
  void setEmphasized(bool emphasized);
  void setStates(InteractionStatesController* states);
  // The widget where the line starts (the title column), in the row.
  void setStartMarker(QWidget* marker);
  void setColor(std::optional<Color> color);
  // Overrides the pixel ratio read from the context (pixel tests).
  void setDevicePixelRatioOverride(std::optional<double> dpr);
  double pixelRatio() const;

  bool highlighted() const { return highlighted_; }
  // Whether the next paint draws a line (own flags and the next row's).
  bool drawsLine() const;
  // The rectangle the next paint fills, in this widget.
  std::optional<QRectF> lineRect() const;
  std::optional<double> paintedOverhang() const { return paintedOverhang_; }

  // The separator of the next or previous row of the same list, found by
  // the rows' order on screen among the row's siblings.
  ListRowSeparator* neighbour(bool next) const;

  // One realignment check (see PixelRealignment); true asks for one more frame.
  bool realign();
  // Every live separator (the realignment set).
  static const std::set<ListRowSeparator*>& registry();
  // Runs the check over the set now, as after a frame; true when any asked
  // for another frame.
  static bool checkAll();

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::optional<double> currentOverhang() const;
  void updateHighlighted();
  void repaintPrevious();
  bool separated_ = true;
  bool emphasized_ = false;
  InteractionStatesController* states_ = nullptr;
  int statesListener_ = 0;
  int focusListener_ = 0;
  QPointer<QWidget> marker_;
  std::optional<Color> color_;
  std::optional<double> dprOverride_;
  bool highlighted_ = false;
  std::optional<double> paintedOverhang_;
  std::optional<double> pendingOverhang_;
  bool repaintRequested_ = false;
};

}  // namespace quorvex::ui
