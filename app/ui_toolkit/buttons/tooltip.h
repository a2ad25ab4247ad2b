// Tooltips: one box look and four ways to attach it. Tooltip shows a
// message box beside a widget while a mouse rests on it or after a long
// press, in an overlay window of its own; TooltipText attaches one only
// while its text is cut short; TooltipLabel is such a text from a string;
// HoverTooltip carries only the accessible description until a pointer
// first enters, then becomes a Tooltip.
#pragma once

#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/text_style.h"
#include "app/ui_toolkit/theme_data.h"
#include "app/ui_toolkit/view.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QPainter;

namespace quorvex::ui {

class AnimationController;
class StyledText;
class ThemeData;
class TooltipOverlay;

// Top-left corner of a `box` in an `overlay` for a target centre `target`:
// 24 off the target vertically, 10 from the overlay's edges.
QPointF tooltipPosition(QSizeF overlay, QSizeF box, QPointF target, bool preferBelow);

struct TooltipLook {
  Color fill;
  Color text;
};
TooltipLook tooltipLookOf(Brightness brightness);
// The subheadline style in its regular weight at size 12.
TextStyle tooltipTextStyle(const ThemeData& theme);
// The box around a text of `textSize`: padding 8 × 4, at least 24 high.
QSizeF tooltipBoxSize(QSizeF textSize);

// Paints the box (shape, fill and centred text in `style` coloured by the
// look) into `box`.
void paintTooltipBox(QPainter& painter, const QRectF& box, const QString& message, const TooltipLook& look,
                     const TextStyle& style);

struct TooltipOptions {
  bool preferBelow = true;
  bool excludeFromSemantics = false;
};

// Timings of the box.
inline constexpr Duration kTooltipHideDelay = std::chrono::milliseconds(100);
inline constexpr Duration kTooltipLongPressStay = std::chrono::milliseconds(1500);
inline constexpr Duration kTooltipLongPress = std::chrono::milliseconds(500);
inline constexpr Duration kTooltipFadeIn = std::chrono::milliseconds(150);
inline constexpr Duration kTooltipFadeOut = std::chrono::milliseconds(75);

// Attached to `target` (a child of it, gone with it). An empty message
// shows nothing and describes nothing.
class Tooltip : public QObject {
 public:
  Tooltip(QWidget* target, QString message, TooltipOptions options = {});
  ~Tooltip() override;

  const QString& message() const { return message_; }
  void setMessage(QString message);
  const TooltipOptions& options() const { return options_; }
  QWidget* target() const { return target_; }

  // Shown or fading in (or out).
  bool isShown() const { return shown_; }
  double opacity() const;
  TooltipOverlay* overlay() const { return overlay_.get(); }

  // Pointer entry shows the box at once.
  void handleEnter();
  void handleLeave();
  void dismiss();

  static int liveCount();
  static int overlaysMade();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void show();
  void hideLater(Duration delay);
  void cancelTimer();
  void place();
  void describe(bool on);

  QWidget* target_;
  bool targetGone_ = false;
  QString message_;
  TooltipOptions options_;
  QString previousDescription_;
  bool described_ = false;
  bool shown_ = false;
  bool longPress_ = false;
  int timer_ = 0;
  int pressTimer_ = 0;
  std::unique_ptr<AnimationController> fade_;
  std::unique_ptr<TooltipOverlay> overlay_;
  // The theme the box was made in: a switch since makes it anew.
  ThemePtr overlayTheme_;
};

// The overlay window holding the box; never takes input.
class TooltipOverlay : public QWidget {
 public:
  TooltipOverlay(QString message, TooltipLook look, TextStyle style);
  void setMessage(QString message);
  void setOpacity(double opacity);
  const QString& message() const { return message_; }
  const TooltipLook& look() const { return look_; }
  QSizeF boxSize() const;
  double shownOpacity() const { return opacity_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString message_;
  TooltipLook look_;
  TextStyle style_;
  double opacity_ = 0;
};

// A text that carries a tooltip with its whole string only while it shows
// cut short.
class TooltipText : public View {
 public:
  explicit TooltipText(StyledText* text, QWidget* parent = nullptr);

  StyledText* text() const { return text_; }
  bool isCut() const { return cut_; }
  Tooltip* tooltip() const { return tooltip_; }
  int rebuilds() const { return rebuilds_; }
  // A new cut value from the text's paint; applied once, after the event.
  void handleCut(bool cut);

  QSizeF measure(const BoxConstraints& constraints) const override;
  std::optional<qreal> baseline() const override;

 protected:
  void layoutChildren() override;

 private:
  void applyPending();
  void checkCut();
  void rebuild();

  StyledText* text_;
  bool cut_ = false;
  bool lastReported_ = false;
  std::optional<bool> pending_;
  Tooltip* tooltip_ = nullptr;
  int rebuilds_ = 0;
};

// A string in the ambient style (merged with `style`), ellipsised after
// `maxLines`, with a tooltip while it is cut.
class TooltipLabel : public TooltipText {
 public:
  TooltipLabel(QString text, std::optional<TextStyle> style, int maxLines, QWidget* parent = nullptr);
};

// Until a pointer first enters `target`, only its accessible description;
// from then on a Tooltip.
class HoverTooltip : public QObject {
 public:
  HoverTooltip(QWidget* target, QString message);
  bool hovered() const { return tooltip_ != nullptr; }
  Tooltip* tooltip() const { return tooltip_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* target_;
  QString message_;
  Tooltip* tooltip_ = nullptr;
};

}  // namespace quorvex::ui
