// The views of the glass effect: the scope that switches glass on and sets
// its quality, the host that gathers panes, the group whose panes sit side
// by side, the glass view with its press glow, and the glass-aware fade and
// veil.
#pragma once

#include "app/ui_toolkit/glass/liquid_glass_capture.h"
#include "app/ui_toolkit/glass/liquid_glass_pane.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/single_child_slot.h"
#include "app/ui_toolkit/view.h"

#include <QEvent>
#include <QPointer>
#include <QTransform>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvex::ui {

class AnimationController;

std::string toString(LiquidGlassQuality quality);  // "LiquidGlassQuality.<name>"

struct LiquidGlassSettings {
  bool enabled = false;
  LiquidGlassQuality quality = LiquidGlassQuality::standard;
  bool operator==(const LiquidGlassSettings&) const = default;
};

// Whether glass is on below a widget, and at which quality.
class LiquidGlassScope : public Scope<LiquidGlassSettings> {
 public:
  // Owned by `host`.
  LiquidGlassScope(QWidget* host, bool enabled, LiquidGlassQuality quality);
  // Dependants hear only of a changed flag or quality.
  void set(bool enabled, LiquidGlassQuality quality);
  // The nearest scope's flag (a dependency); false without a scope.
  static bool of(QWidget* context);
  // The nearest scope's quality (a dependency); ultra without a scope.
  static LiquidGlassQuality qualityOf(QWidget* context);
};

// Panes below one group never raise each other's depth level.
struct LiquidGlassGroupId {
  const void* identity;
};
class LiquidGlassGroup : public Scope<LiquidGlassGroupId> {
 public:
  // Owned by `host`; without an identity the group is its host.
  explicit LiquidGlassGroup(QWidget* host, const void* identity = nullptr);
  // The nearest group's identity without depending on it; null without one.
  static const void* groupOf(const QWidget* context);
};

// Marks the subtree whose panes capture their backdrop together. The host
// captures in its own paint: Qt paints parents before children, so every
// pane below finds its capture when it paints.
class LiquidGlassHost : public View {
 public:
  explicit LiquidGlassHost(QWidget* parent = nullptr);
  ~LiquidGlassHost() override;
  void setGlassEnabled(bool enabled);
  bool glassEnabled() const { return enabled_; }
  // Fills the view; the one it replaces is deleted later. The view's size
  // is the child's measure alone (no intrinsic sizes or baseline passed on).
  void setChild(QWidget* child);
  QWidget* child() const { return child_.get(); }
  // Gives the child up unparented and not deleted; the caller owns it.
  QWidget* takeChild();
  const LiquidGlassHostLayer* hostLayer() const { return layer_.get(); }
  LiquidGlassHostLayer* hostLayer() { return layer_.get(); }
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void layoutChildren() override;

 private:
  void release();
  bool enabled_ = false;
  SingleChildSlot child_{this, ReplacedChild::deletedLater};
  std::unique_ptr<LiquidGlassHostLayer> layer_;
};

// Gives the glass view an outline for a size.
class PathClipper {
 public:
  virtual ~PathClipper() = default;
  virtual QPainterPath clip(QSizeF size) const = 0;
  // True when `old` would give the same outline (a morph at the same
  // progress, say), so the cached outline may stay.
  virtual bool sameClipAs(const PathClipper& old) const {
    (void)old;
    return false;
  }
};

// One glass pane under its child, with the press glow of glass controls.
class LiquidGlass : public View {
 public:
  explicit LiquidGlass(QWidget* parent = nullptr);
  ~LiquidGlass() override;

  void setGlassStyle(const LiquidGlassStyle& style);
  void setHold(std::optional<QRectF> hold);
  void setSteadyFrost(bool steady);
  // None: fully round ends (half the shorter side).
  void setBorderRadius(std::optional<CornerRadii> radius);
  // Wins over the border radius while set.
  void setClipper(std::shared_ptr<const PathClipper> clipper);
  void setShadows(std::vector<BoxShadow> shadows);
  void setPressed(bool pressed);
  // A fixed glow; while set, the press animation is off.
  void setGlow(std::optional<LiquidGlassGlow> glow);
  // Fills the view; the one it replaces is deleted later. The view's size
  // is the child's measure alone (no intrinsic sizes or baseline passed on).
  void setChild(QWidget* child);

  const LiquidGlassStyle& glassStyle() const { return style_; }
  QWidget* child() const { return child_.get(); }
  bool pressed() const { return pressed_; }
  double press() const { return press_; }
  bool fading() const { return fading_; }
  std::optional<QPointF> pointer() const { return pointer_; }
  // The glow the next paint uses.
  LiquidGlassGlow currentGlow() const;
  // The pane's shape at the current size.
  LiquidGlassShape currentShape();
  LiquidGlassPane& pane() { return pane_; }
  int outlineBuilds() const { return outlineBuilds_; }

  QSizeF measure(const BoxConstraints& constraints) const override;

  template <class F>
  static decltype(auto) withoutPanes(F&& callback) {
    return quorvex::ui::withoutPanes(std::forward<F>(callback));
  }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void setPress(double press);
  void handlePointer(QEvent::Type type, QPointF local);
  void watchPointer(QObject* object);
  void syncShadow();
  // The pane's inputs written outside paint, for the host that paints first.
  void syncPane();
  LiquidGlassPaneOptions paneOptions() const;

  LiquidGlassStyle style_;
  std::optional<QRectF> hold_;
  bool steadyFrost_ = false;
  std::optional<CornerRadii> borderRadius_;
  std::shared_ptr<const PathClipper> clipper_;
  std::vector<BoxShadow> shadows_;
  bool pressed_ = false;
  std::optional<LiquidGlassGlow> glow_;
  SingleChildSlot child_{this, ReplacedChild::deletedLater};
  double press_ = 0;
  bool fading_ = false;
  std::optional<QPointF> pointer_;
  std::shared_ptr<const QPainterPath> outline_;
  QSizeF outlineSize_;
  int outlineBuilds_ = 0;
  std::unique_ptr<AnimationController> pressAnimation_;
  QPointer<QWidget> shadow_;  // a sibling, so the parent may delete it first
  LiquidGlassPane pane_;
};

// Fades content that holds glass panes without cutting them off from
// their backdrop.
class LiquidGlassFade : public View {
 public:
  explicit LiquidGlassFade(QWidget* parent = nullptr);
  ~LiquidGlassFade() override;
  // The same animation object changes nothing.
  void setOpacity(AnimationController* opacity);
  // Fills the view; the one it replaces is deleted later. The view's size
  // is the child's measure alone (no intrinsic sizes or baseline passed on).
  void setChild(QWidget* child);
  QWidget* child() const { return child_.get(); }
  // The opacity clamped to 0..1, as 0..255 by rounding.
  int alpha() const;
  bool childVisible() const { return visible_; }
  QSizeF measure(const BoxConstraints& constraints) const override;
  // For painters that fade glass themselves: `paint` runs at `offset` with
  // the painter's opacity at alpha / 255.
  static void push(QPainter& painter, QPointF offset, int alpha, const std::function<void(QPainter&)>& paint);

 protected:
  void layoutChildren() override;

 private:
  void handleOpacity();
  AnimationController* opacity_ = nullptr;
  int listener_ = 0;
  bool visible_ = true;
  SingleChildSlot child_{this, ReplacedChild::deletedLater};
};

// A flat colour under its child (a scrim), that panes above can take as a
// flat tint.
class LiquidGlassVeil : public View {
 public:
  using ColorAt = std::function<std::optional<Color>(double)>;
  struct VeilLayer {
    Color color;
    QRectF rect;
  };

  explicit LiquidGlassVeil(QWidget* parent = nullptr);
  ~LiquidGlassVeil() override;
  // The colour at the animation's value; the same animation object changes
  // nothing.
  void setColor(AnimationController* animation, ColorAt colorAt);
  // Fills the view; the one it replaces is deleted later. The view's size
  // is the child's measure alone (no intrinsic sizes or baseline passed on).
  void setChild(QWidget* child);
  QWidget* child() const { return child_.get(); }
  // The veil as last painted; none while it is transparent.
  const std::optional<VeilLayer>& veilLayer() const { return layer_; }
  // The colour now (a host capturing before the veil paints reads this).
  std::optional<Color> currentColor() const;
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void layoutChildren() override;

 private:
  AnimationController* animation_ = nullptr;
  ColorAt colorAt_;
  int listener_ = 0;
  SingleChildSlot child_{this, ReplacedChild::deletedLater};
  std::optional<VeilLayer> layer_;
};

}  // namespace quorvex::ui
