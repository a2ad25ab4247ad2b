// The popup morph: while an anchored popup opens, a platter of its own
// grows out of the anchor into the card, with a droplet of the anchor's
// image that slides into the card through a goo neck; when it closes it
// shrinks toward the anchor, or plays the droplet backwards into it.
// Every quantity is a closed-form function of the time read from the
// route's animation, so nothing here runs a ticker of its own.
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/box_shadow.h"
#include "app/ui_toolkit/color.h"
#include "app/ui_toolkit/glass/liquid_glass_pane.h"

#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvex::ui {

class LiquidGlassPane;
class MorphHideEffect;

inline constexpr double kPopupOpenSeconds = 0.45;
inline constexpr double kPopupDismissSeconds = 0.5;
inline constexpr double kPopupNeck = 28;

// 0 for t <= 0, else (t/T)^k · e^((1 − t/T)·k): exactly 1 at t = T.
double popupPulse(double t, double T, double k);
// The anchor grown by 12 × 6 when it has no surface of its own.
QRectF popupDropAnchor(const QRectF& localAnchor, bool bare);
// How much a rectangle exceeds a circle of its shorter side.
QSizeF popupBeyondRound(const QRectF& r);
// Where the anchor's image sits inside a droplet.
QRectF popupGlyphIn(const QRectF& droplet, const QRectF& localAnchor, const QRectF& dropAnchor);

struct PopupMorphFrame {
  bool platter = true;
  double seconds = 0;
};

struct PopupOpening {
  std::optional<QRectF> droplet;
  QRectF rect;
  double progress = 0;
  double radius = 0;
};
// The opening at `t` seconds toward the card `target`, from the drop
// anchor `dropAnchor`; the droplet and the vertical kick exist only with a
// source image.
PopupOpening popupOpeningOf(const QRectF& dropAnchor, const QRectF& target, double t, bool hasSource);

// The glass shape of the platter: the card's circular corners while it is
// merged, else the goo join of card and droplet (the goo shader's values
// with it) in the coordinates of the shape's bounds, which `bounds` gets.
LiquidGlassShape popupDropGlassShape(const QRectF& card, const QPainterPath& shape, bool merged, double radius,
                                     const std::optional<QRectF>& droplet, double neck, QRectF* bounds);

struct PopupReturn {
  QRectF body;
  QRectF droplet;
  double radius = 0;
  double neck = 0;
  // Droplet progress (pinned to 1 over the last 0.1 s).
  double d = 0;
  // Content opacity; the glass/fill progress N = clamp(1 − d).
  double content = 0;
  double n = 0;
  // The neck's thinning, 0..1 over 0.6..0.9 of the return.
  double t2 = 0;
  // The card the return started from.
  QRectF start;
};
// The droplet return `x` seconds after it began, from the card `closing`
// (node coordinates) and the opening frame frozen when the close began.
PopupReturn popupReturnOf(const QRectF& dropAnchor, const QRectF& closing,
                          const std::optional<PopupMorphFrame>& closingFrame, double x);

// The look the morph paints with (glass is drawn as a pane when given).
struct PopupMorphLook {
  Color sourceColor;
  Color surfaceColor;
  std::vector<BoxShadow> shadows;
  bool glass = false;
  bool dark = false;
  // Coarse goo outline (standard glass quality).
  bool coarse = true;
};

// Painted over an anchored popup's content for as long as the morph shows
// it; the content takes input and paints itself once the morph hands over.
// The content's own paint is suppressed while the morph paints its image.
class PopupMorph : public QWidget {
 public:
  using TopCard = std::function<std::optional<QRectF>()>;
  PopupMorph(QWidget* overlay, QWidget* content, AnimationController* animation,
             std::shared_ptr<ValueNotifier<bool>> platter, std::shared_ptr<ValueNotifier<QImage>> sourceImage,
             bool bare, PopupMorphLook look);
  ~PopupMorph() override;

  void setAnchor(const QRectF& overlayRect);
  void setTopCard(TopCard topCard) { topCard_ = std::move(topCard); }
  // The content paints itself and takes input.
  bool handedOver() const { return handedOver_; }
  std::optional<PopupMorphFrame> frame() const;
  std::optional<PopupMorphFrame> closingFrame() const { return closingFrame_; }
  std::optional<QRectF> closingCard() const { return closingCard_; }
  double closingValue() const { return closingValue_; }
  const QImage& contentImage() const { return contentImage_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();
  void statusChanged(AnimationStatus status);
  void setHandedOver(bool live);
  void captureContent();
  QRectF localAnchor() const;
  QRectF full() const;
  void paintFrame(QPainter& p, const std::optional<PopupMorphFrame>& frame);
  void paintReturn(QPainter& p, const std::optional<PopupMorphFrame>& frame, double x);
  void paintContent(QPainter& p, const QTransform& m, double opacity, double blur);
  void paintShadows(QPainter& p, const QPainterPath& shape, const QRectF& rect, double radius, double strength);
  struct DropGlass {
    QRectF card;
    QPainterPath shape;
    bool merged = false;
    double radius = 0;
    double styleT = 0;
    double opacity = 1;
    std::optional<QRectF> droplet;
    double neck = 0;
    // The style's blur; the menu style's when none.
    std::optional<double> blur;
    QRectF hold;
    std::optional<double> holdFrost;
  };
  void paintGlass(QPainter& p, const DropGlass& glass);
  QPointF offset() const;

  QPointer<QWidget> content_;
  AnimationController* animation_;
  std::shared_ptr<ValueNotifier<bool>> platter_;
  std::shared_ptr<ValueNotifier<QImage>> sourceImage_;
  bool bare_;
  PopupMorphLook look_;
  QRectF anchor_;
  TopCard topCard_;
  std::unique_ptr<LiquidGlassPane> pane_;
  QPointer<MorphHideEffect> hide_;
  QImage contentImage_;
  bool handedOver_ = false;
  double closingValue_ = 1;
  std::optional<PopupMorphFrame> closingFrame_;
  std::optional<QRectF> closingCard_;
};

}  // namespace quorvex::ui
