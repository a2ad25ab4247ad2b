// CardSurface: the node under every pressable surface. It lays a padded
// child out inside a surface that keeps a minimum size, grows its hit box
// to a tap target, paints the fill (cross-fading two looks), the hover tint,
// the ink wash, press sparkles and the side, clips the child on request and
// dims or brightens everything through a layer while a tint press is held.
// A pointer down that lands on a nested tappable control is left to it.
#pragma once

#include "app/ui_toolkit/accessible_press.h"
#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/curves.h"
#include "app/ui_toolkit/single_child_slot.h"
#include "app/ui_toolkit/view.h"

#include <QMarginsF>

#include <functional>
#include <optional>

namespace quorvex::ui {

class AnimationController;
class GestureRecognizer;
class PressSparkles;
struct PointerEvent;

// How a press shows: an ink wash (and sparkles where enabled), a tint of the
// whole surface, or nothing.
enum class PressLook { ink, tint, none };
std::string toString(PressLook look);  // "PressLook.<name>"

// Empties this thread's kept card fills: after painting that will not
// come again (thousands of rows gone) they give back what they took.
void dropKeptFills();

// Each of `minimum`'s bounds clamped into `c`'s range.
BoxConstraints enforce(const BoxConstraints& minimum, const BoxConstraints& c);

struct CardSurfaceGeometry {
  QSizeF box;        // the node's size
  QRectF surface;    // the drawn surface, centred in the box
  QPointF childOffset;
  QSizeF childSize;
  bool operator==(const CardSurfaceGeometry&) const = default;
};

struct CardSurfaceMetrics {
  BoxConstraints minimum{0, BoxConstraints::kInfinity, 0, BoxConstraints::kInfinity};
  QMarginsF padding;
  QSizeF tapTarget{0, 0};
  bool childFills = false;
  bool operator==(const CardSurfaceMetrics&) const = default;
};

// `child` lays the child out under the constraints it is given and answers
// its size; null when there is no child.
CardSurfaceGeometry layoutCardSurface(const BoxConstraints& c, const CardSurfaceMetrics& m,
                                      const std::function<QSizeF(const BoxConstraints&)>& child);
// The constraints the child is laid out with.
BoxConstraints cardSurfaceChildConstraints(const BoxConstraints& c, const CardSurfaceMetrics& m);
// Along one axis: `childIntrinsic` is the child's answer for the other
// axis's extent less the padding across (none without a child).
qreal cardSurfaceIntrinsic(bool width, std::optional<qreal> childIntrinsic, const CardSurfaceMetrics& m);
// The extent the child is asked about for an extent `e` on the other axis.
qreal cardSurfaceChildExtent(bool width, qreal e, const CardSurfaceMetrics& m);

class CardSurface : public View, public AccessiblePress {
 public:
  explicit CardSurface(QWidget* parent = nullptr);
  ~CardSurface() override;

  void setShape(const RoundedSuperellipseBorder& shape);
  void setFill(Color fill);
  void setPreviousFill(Color fill);
  void setSide(const BorderSide& side);
  void setPreviousSide(const BorderSide& side);
  // Look cross-fade: 0 shows the previous look, 1 the current; none is 1.
  void setTransition(AnimationController* transition, CurvePtr curve = nullptr);
  // Press amount 0..1; none is 0.
  void setPressed(AnimationController* pressed);
  void setHover(Color hover);
  void setSparkles(PressSparkles* sparkles);
  void setInkColor(Color ink);
  void setLook(PressLook look);
  void setBrightness(Brightness brightness);
  void setMetrics(const CardSurfaceMetrics& metrics);
  void setInteractive(bool interactive);
  void setSelected(bool selected);
  void setClipsChild(bool clips);
  // The one child, in a padded box inside the tap target; the surface owns
  // it and deletes the one it replaces later.
  void setChild(QWidget* child);

  std::function<void()> onActivate;
  std::function<void(const PointerEvent&)> onPointerDown;
  std::function<void(const PointerEvent&)> onPointerEnd;
  std::function<void(bool)> onHover;

  QWidget* child() const { return child_.get(); }
  const RoundedSuperellipseBorder& shape() const { return shape_; }
  Color fill() const { return fill_; }
  const BorderSide& side() const { return side_; }
  PressLook look() const { return look_; }
  Brightness brightness() const { return brightness_; }
  // The side of the smallest box a pointer can reliably hit.
  static constexpr double kMinInteractiveSize = 48;
  const CardSurfaceMetrics& metrics() const { return metrics_; }
  // The metrics laid out: a tappable surface without child, minimum or tap
  // target takes the minimum interactive size.
  CardSurfaceMetrics effectiveMetrics() const;
  bool interactive() const { return interactive_; }
  bool selected() const { return selected_; }
  bool isHovered() const { return hovered_; }
  bool isTinting() const { return tinting_; }
  double pressedValue() const;
  double transitionValue() const;
  Color inkColor() const { return ink_; }
  // In widget coordinates: the node's box and the drawn surface.
  QRectF boxRect() const;
  QRectF surfaceRect() const;
  // The fill as painted now (looks, hover, ink).
  Color paintedColor() const;
  // What would be laid out under `c`.
  CardSurfaceGeometry layoutFor(const BoxConstraints& c) const;
  // The constraints the widget's size stands for: tight along axes whose
  // size policy expands, loose otherwise.
  BoxConstraints incomingConstraints() const;

  QSizeF measure(const BoxConstraints& constraints) const override;
  qreal minIntrinsicWidth(qreal height) const override;
  qreal maxIntrinsicWidth(qreal height) const override;
  qreal minIntrinsicHeight(qreal width) const override;
  qreal maxIntrinsicHeight(qreal width) const override;
  std::optional<qreal> baseline() const override;

  // Whether a pointer down at `local` would be the card's own: inside the
  // box and not on a nested tappable control.
  bool ownsPressAt(QPointF local) const;
  // Whether a widget handles taps itself (an interactive card, a widget with
  // a tap recogniser, a button).
  static bool claimsPress(const QWidget* widget);

  bool accessiblePressable() const override { return interactive_ && onActivate != nullptr; }
  bool accessibleEnabled() const override { return interactive_; }
  bool accessibleSelected() const override { return selected_; }
  void accessiblePress() override {
    if (onActivate) onActivate();
  }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void layoutChildren() override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  // Hooks for subclasses that react to a changed look or press.
  virtual void pressUpdated() {}

 private:
  friend class CardSurfaceProbe;
  void relayout();
  void handlePress();
  void setHovered(bool hovered);
  void updateChildClip();
  qreal intrinsicOf(Intrinsic which, qreal extent) const;
  void handleProbeDown(const PointerEvent& down);

  RoundedSuperellipseBorder shape_;
  Color fill_ = kTransparent;
  Color previousFill_ = kTransparent;
  BorderSide side_ = BorderSide::none();
  BorderSide previousSide_ = BorderSide::none();
  AnimationController* transition_ = nullptr;
  int transitionListener_ = 0;
  CurvePtr transitionCurve_;
  AnimationController* pressed_ = nullptr;
  int pressedListener_ = 0;
  Color hover_ = kTransparent;
  PressSparkles* sparkles_ = nullptr;
  int sparklesListener_ = 0;
  Color ink_ = kTransparent;
  PressLook look_ = PressLook::ink;
  Brightness brightness_ = Brightness::light;
  CardSurfaceMetrics metrics_;
  bool interactive_ = false;
  bool selected_ = false;
  bool clipsChild_ = false;
  bool hovered_ = false;
  bool tinting_ = false;
  SingleChildSlot child_{this, ReplacedChild::deletedLater};
  CardSurfaceGeometry geometry_;
  QPointF boxOrigin_;
  GestureRecognizer* probe_ = nullptr;
};

}  // namespace quorvex::ui
