// A region whose marked panes are painted as one liquid outline instead of
// separate backgrounds: panes side by side in a row melt together through
// necks, and a pressed pane (lift > 0) swells its necks.
#pragma once

#include "app/ui_toolkit/box_shadow.h"
#include "app/ui_toolkit/color.h"
#include "app/ui_toolkit/glass/liquid_glass_style.h"
#include "app/ui_toolkit/single_child_view.h"
#include "app/ui_toolkit/view.h"

#include <QPainterPath>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvex::ui {

class GooPane;
class GooPointerTracker;
class LiquidGlassPane;

class GooSurface : public SingleChildView {
 public:
  explicit GooSurface(QWidget* parent = nullptr);
  ~GooSurface() override;

  // With a glass style the outline is painted as glass instead of `color`.
  const std::optional<LiquidGlassStyle>& glass() const { return glass_; }
  void setGlass(std::optional<LiquidGlassStyle> glass);
  // Glass draws the backdrop through the outline: true exactly with glass.
  bool needsCompositing() const { return needsCompositing_; }
  Color color() const { return color_; }
  void setColor(Color color);
  const std::vector<BoxShadow>& shadows() const { return shadows_; }
  void setShadows(std::vector<BoxShadow> shadows);
  // The content (setChild) fills the surface and is painted above the outline.

  // Whether a goo surface encloses `context` (button backgrounds ask this and
  // become panes instead of painting their own).
  static bool of(const QWidget* context);
  static GooSurface* nearest(const QWidget* context);
  // A button background inside a surface: wraps `button` in a pane that takes
  // its place (and its slot in its parent's layout).
  static GooPane* buttonBackground(QWidget* button);

  // Registered panes in registration order (destroyed ones are gone).
  std::vector<GooPane*> panes() const;

  struct PaneRecord {
    double lift = 0;
    QRectF rect;  // in the surface's coordinates
  };
  // Non-empty records ordered into rows (by centre y), each row by centre x.
  static std::vector<PaneRecord> rows(std::vector<PaneRecord> records);
  // Smoothing of each consecutive pair: 8 + 8 × the larger lift within a row, 0 across rows.
  static std::vector<double> smoothingOf(const std::vector<PaneRecord>& ordered);
  // The records the next paint will use.
  std::vector<PaneRecord> gatherPanes() const;

  // How often the outline was computed rather than taken from the cache.
  int outlineComputations() const { return outlineComputations_; }
  const QPainterPath& lastOutline() const { return cachedOutline_; }
  // The glass pane painter (none until glass is first painted).
  const LiquidGlassPane* glassPane() const { return pane_.get(); }
  // Where a pointer last went down or moved inside the surface (local).
  std::optional<QPointF> lastPointer() const { return lastPointer_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  // A replaced child is handed back to its caller, not deleted.
  void releaseChild(QWidget*) override {}
  void childChanged() override { update(); }

 private:
  friend class GooPane;
  friend class GooPointerTracker;
  void addPane(GooPane* pane);
  void removePane(GooPane* pane);
  const QPainterPath& outlineOf(const std::vector<QRectF>& rects, const std::vector<double>& smoothing);
  void paintShadows(QPainter& painter, const QPainterPath& outline, const QRectF& bounds) const;
  void paintGlass(QPainter& painter, const std::vector<PaneRecord>& ordered, const std::vector<double>& smoothing,
                  const QPainterPath& outline, const QRectF& bounds);
  void clearGlass();

  std::optional<LiquidGlassStyle> glass_;
  bool needsCompositing_ = false;
  std::unique_ptr<LiquidGlassPane> pane_;
  std::optional<QPointF> lastPointer_;
  Color color_{};
  std::vector<BoxShadow> shadows_;
  std::vector<QPointer<GooPane>> panes_;
  std::vector<QRectF> cachedRects_;
  std::vector<double> cachedSmoothing_;
  QPainterPath cachedOutline_;
  bool hasCache_ = false;
  int outlineComputations_ = 0;
};

// A pane of the nearest enclosing goo surface: lays out and paints like its
// child; its background is the surface's outline. Outside any surface it is
// a plain wrapper.
class GooPane : public SingleChildView {
 public:
  explicit GooPane(QWidget* parent = nullptr);
  ~GooPane() override;

  GooSurface* surface() const { return surface_; }
  // The press spring of the nearest elastic press above the pane (0 without).
  double lift() const;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A replaced child is handed back to its caller, not deleted.
  void releaseChild(QWidget*) override {}

 private:
  friend class GooSurface;
  // Finds the nearest surface again and watches the ancestors in between.
  void attach();
  void detach();
  void surfaceChanged();

  QPointer<GooSurface> surface_;
  std::vector<QPointer<QWidget>> watched_;
  // Stops the surface's repaints on press changes above the pane.
  std::function<void()> unfollow_;
};

}  // namespace quorvex::ui
