// The floating dock: a pill above the bottom edge with the destinations side
// by side and a lens over the selected one (the motion is DockMotion). The
// pill paints its cells itself, as their pitch is fractional.
#pragma once

#include "app/ui_toolkit/box_shadow.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/glyphs/glyph.h"
#include "app/ui_toolkit/navigation/dock_motion.h"
#include "app/ui_toolkit/view.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace quorvex::ui {

class LiquidGlass;
class LiquidGlassPane;
class Tooltip;

struct NavigationDockDestination {
  GlyphPtr glyph;
  QString label;
};

// The two shadows of the dock (and of docked fields), stronger in dark mode.
std::vector<BoxShadow> dockShadows(const ColorScheme& scheme);
// The colour of an item's part under the lens: `primary`, brightened by
// the lens content's brightness for the copy that lies over a lifted glass
// lens under standard glass quality.
Color dockItemTint(const ColorScheme& scheme, bool brightened);
// The lifted glass lens's shadow, growing with the lift.
std::vector<BoxShadow> lensShadows(const ColorScheme& scheme, double lift);

class FloatingNavigationBar : public View {
 public:
  // Room around the pill for its swell, which is paint-only.
  static constexpr double kBleed = 10;

  explicit FloatingNavigationBar(QWidget* parent = nullptr);
  ~FloatingNavigationBar() override;

  void configure(std::vector<NavigationDockDestination> destinations, int selectedIndex);
  std::function<void(int)> onSelected;

  DockMotion& motion() { return *motion_; }
  // The pill inside this widget (the widget is kBleed larger on each side).
  QRectF pillRect() const;
  // Label fitting of the last layout.
  double labelScale() const { return labelScale_; }
  bool labelIsCut(int index) const;
  QString tooltipOf(int index) const;
  // The tooltip attached to a cell (its message is empty unless the label
  // is cut).
  Tooltip* tooltipAt(int index) const;
  // Where a cell and the lens are painted, in this widget's coordinates
  // (mirrored in right-to-left text).
  QRectF cellRect(int index) const;
  QRectF lensRect() const;
  // The lifted lens's own glass pane, while glass is on and it is lifted.
  const LiquidGlassPane* lensPane() const { return lensPane_.get(); }
  // Under ultra glass quality, the second pane over the lens's tinted
  // copies (a child, so that its backdrop holds them); null until needed.
  QWidget* lensContentGlass() const { return lensContent_; }
  int focusedCell() const { return focusedCell_; }
  // The opacity of the surface colour laid over the glass so that the
  // labels stay readable on what shows through (0 with glass off).
  double legibilityVeil() const { return veilAlpha_; }
  // How many items the last paint drew through a tint layer (in two parts,
  // inside and outside the lens).
  int splitItemsPainted() const { return splitItems_; }

  // Pointer input in this widget's coordinates (the frame's hit slop
  // forwards presses near the pill here).
  void handlePointer(const PointerEvent& event, QPointF local);

  // Paints the pill into `painter` at its origin (tests and benches): first
  // the state the paint reads is brought up to date, then it is painted.
  void paintPill(QPainter& painter);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void changeEvent(QEvent* event) override;
  void dependenciesChanged() override;

 private:
  void measureLabels();
  void placeCells();
  void syncLensContent();
  void syncVeil();
  struct PillFrame;
  PillFrame pillFrame() const;
  void preparePaint(const PillFrame& frame);
  void paintBackground(QPainter& p, const PillFrame& frame) const;
  void paintSelection(QPainter& p, const PillFrame& frame) const;
  void paintCells(QPainter& p, const PillFrame& frame) const;
  void paintInsideCopies(QPainter& p, const PillFrame& frame) const;
  void paintCellContent(QPainter& p, const PillFrame& frame, const Color& color, int index) const;
  void activate(int index);
  QRectF innerRect() const;

  DockMotion* motion_;
  std::vector<NavigationDockDestination> destinations_;
  int selectedIndex_ = 0;
  std::vector<double> labelWidths_;
  double labelHeight_ = 0;
  double labelScale_ = 1;
  double labelAvailable_ = 0;
  int focusedCell_ = -1;
  bool focusShown_ = false;
  int splitItems_ = 0;
  double veilAlpha_ = 0;
  qint64 veilSource_ = 0;
  ColorSchemePtr veilScheme_;
  // One invisible box per cell that carries the cell's tooltip.
  std::vector<QWidget*> cellAnchors_;
  std::vector<Tooltip*> tooltips_;
  std::unique_ptr<LiquidGlassPane> lensPane_;
  QWidget* lensContent_ = nullptr;
};

class NavigationDock : public View {
 public:
  explicit NavigationDock(QWidget* parent = nullptr);
  ~NavigationDock() override;

  void setDestinations(std::vector<NavigationDockDestination> destinations);
  void setSelectedIndex(int index);
  std::function<void(int)> onSelected;

  FloatingNavigationBar* bar() const { return bar_; }
  // The pill's rectangle in the dock's coordinates.
  QRectF pillRect() const;
  LiquidGlass* glass() const { return glass_; }
  // The pill's shadow, painted in the dock's parent under the dock.
  ShadowUnderlay* shadow() const { return shadow_; }

  // What the dock covers at the bottom of the page at `context`.
  static double heightOf(QWidget* context);
  static double insetOf(QWidget* context);

  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dependenciesChanged() override;

 private:
  void place();
  void syncGlass();

  std::vector<NavigationDockDestination> destinations_;
  int selectedIndex_ = 0;
  FloatingNavigationBar* bar_;
  LiquidGlass* glass_ = nullptr;
  QPointer<ShadowUnderlay> shadow_;
  bool forwarding_ = false;
};

}  // namespace quorvex::ui
