// The look of text selection outside the context menu: the selection
// controls (pointer platforms draw no handles, touch platforms draw a knob
// on a stem), the handle painter, and TextLoupe, the magnifying bubble that
// follows a dragged handle or caret on touch platforms (and the code
// editor's caret everywhere), with its placement as plain functions.
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/box_shadow.h"
#include "app/ui_toolkit/font.h"
#include "app/ui_toolkit/text_input/popup_route.h"
#include "app/ui_toolkit/view.h"

#include <QPointer>
#include <QRectF>

#include <memory>

namespace quorvex::ui {

enum class TextSelectionHandleType { left, right, collapsed };

// Handle views, sizes and anchors for a text line of height `lineHeight`;
// the menu is left to the context-menu builder.
class TextSelectionControls {
 public:
  virtual ~TextSelectionControls() = default;
  virtual QSizeF handleSize(double lineHeight) const = 0;
  // The point of the handle view that sits on the selection end at the
  // bottom of the line.
  virtual QPointF handleAnchor(TextSelectionHandleType type, double lineHeight) const = 0;
  // The handle view, a child of `parent`.
  virtual QWidget* buildHandle(TextSelectionHandleType type, double lineHeight, QWidget* parent) const = 0;
};

// Touch platforms (Android, iOS, Fuchsia) get the touch controls, desktop
// ones the pointer controls; both live for the whole run.
const TextSelectionControls* textSelectionControlsFor(TargetPlatform platform);

// Paints the left handle in a box of the handle size: a blurred shadow,
// the stem and the knob. The right handle is the same turned half a turn.
class HandlePainter {
 public:
  explicit HandlePainter(Color color) : color_(color) {}
  void paint(QPainter& painter, QSizeF size) const;
  bool shouldRepaint(const HandlePainter& old) const { return !(old.color_ == color_); }
  const Color& color() const { return color_; }

 private:
  Color color_;
};

// What the loupe reads of a gesture: where it is and where the caret is
// (global coordinates).
struct MagnifierInfo {
  QPointF globalGesturePosition;
  QRectF caretRect;
  bool operator==(const MagnifierInfo&) const = default;
};

// Shows and hides a loupe; a shown loupe hands it the animation that
// hiding runs back to 0 before the loupe goes.
class MagnifierController : public QObject {
 public:
  using QObject::QObject;
  void show(QWidget* loupe);
  void hide();
  // Counted as shown: shown and not hiding.
  bool shown() const { return shown_; }
  AnimationController* animation() const { return animation_; }
  void setAnimation(AnimationController* animation) { animation_ = animation; }
  QWidget* loupe() const { return loupe_; }

 private:
  QPointer<QWidget> loupe_;
  AnimationController* animation_ = nullptr;
  bool shown_ = false;
};

inline constexpr double kLoupeWidth = 115;
inline constexpr double kLoupeHeight = 85;
inline constexpr double kLoupeRise = 75;
inline constexpr double kLoupeEdge = 65.5;
inline constexpr double kLoupeMagnification = 1.25;

// The x the bubble's centre heads for: the gesture's x kept 65.5 from the
// screen's edges (at 65.5 on a screen narrower than 131).
double loupeTargetX(double gestureX, double screenLeft, double screenWidth);

struct LoupePlacement {
  QRectF rect;          // global
  QPointF focalOffset;  // from the bubble's centre to the text it shows
  double opacity = 0;
};

// The bubble for a grow value `grow` (0..1.2) and a centre x `x`: it grows
// out of the caret towards 115 × 85 and rises 75 above it.
LoupePlacement loupePlacement(const QRectF& caretRect, double x, double grow);

// The bubble's shadow (black at 0x0F, blur 12, no offset) and the room
// kept for it on every side of the loupe's window (3 sigma).
BoxShadow loupeShadow();
int loupeShadowMargin();

class TextLoupe : public View {
 public:
  TextLoupe(MagnifierController* controller, std::shared_ptr<ValueNotifier<MagnifierInfo>> info,
            QWidget* source = nullptr);
  ~TextLoupe() override;

  void setInfo(std::shared_ptr<ValueNotifier<MagnifierInfo>> info);
  double grow() const { return grow_->value(); }
  double x() const { return x_->value(); }
  std::optional<double> lastTargetX() const { return lastTarget_; }
  LoupePlacement placement() const;
  // The screen the loupe keeps to (the source's, else the primary one).
  QRectF screenRect() const;
  void setScreenRect(std::optional<QRectF> rect) { screenOverride_ = rect; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void growIn();
  void follow();
  void onInfoChanged();
  void place();

  QPointer<MagnifierController> controller_;
  std::shared_ptr<ValueNotifier<MagnifierInfo>> info_;
  int infoListener_ = 0;
  QPointer<QWidget> source_;
  std::unique_ptr<AnimationController> grow_;
  std::unique_ptr<AnimationController> x_;
  std::optional<double> lastTarget_;
  std::optional<QRectF> screenOverride_;
};

// The toolkit's loupe builder: none on desktop platforms, a TextLoupe on
// touch ones.
TextLoupe* buildTextLoupe(TargetPlatform platform, MagnifierController* controller,
                          std::shared_ptr<ValueNotifier<MagnifierInfo>> info, QWidget* source);

}  // namespace quorvex::ui
