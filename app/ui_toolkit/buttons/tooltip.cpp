/*
 * Shows a small text box in its own window above or below a target widget and fades it in and out.
 * Tooltip filters its target's events: the pointer entering or a held touch leads to show(), which
 * builds or reuses a TooltipOverlay, places it and runs the fade forward. Leaving starts a delay
 * that ends in dismiss(), while a press or a hidden target dismisses at once; the window is hidden
 * when the reverse fade ends. TooltipText keeps a Tooltip just while its text is cut, and
 * HoverTooltip puts off making one until the first Enter.
 */
#include "app/ui_toolkit/buttons/tooltip.h"

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/curves.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {

using namespace std::chrono_literals;

// The result is the box's top left in the overlay's coordinates. With an 800x600 overlay, a 100x24
// box and a target at (400, 300), both sides fit, so preferBelow gives (350, 324).
QPointF tooltipPosition(QSizeF overlay, QSizeF box, QPointF target, bool preferBelow) {
  constexpr double offset = 24, margin = 10;
  const double W = overlay.width(), H = overlay.height(), w = box.width(), h = box.height();
  const double tx = target.x(), ty = target.y();
  const bool fitsBelow = ty + offset + h <= H - margin;
  const bool fitsAbove = ty - offset - h >= margin;
  // A side that alone fits wins over the preference. At ty 570 in a height of 600, a 24 high box
  // would end at 618, past 590, so it goes above with its top at 522.
  const bool below = fitsBelow != fitsAbove ? fitsBelow : preferBelow;
  const double top = below ? std::min(ty + offset, H - margin) : std::max(ty - offset - h, margin);
  const double free = W - w;
  double left;
  // Without room for both margins the box is centred: 190 wide in 200 gives left 5. This also
  // keeps the clamp below valid, since its lower bound would pass its upper one when free is under
  // 20.
  if (free <= 2 * margin) {
    left = free / 2;
  } else {
    left = std::clamp(tx - w / 2, margin, free - margin);
  }
  return {left, top};
}

TooltipLook tooltipLookOf(Brightness brightness) {
  if (brightness == Brightness::dark) return {Color::fromArgb(0xE6FFFFFF), kBlack};
  return {Color::fromArgb(0xE6616161), kWhite};
}

TextStyle tooltipTextStyle(const ThemeData& theme) {
  TextStyle s = textStyleOf(theme, AppTextStyle::subheadline, false);
  s.fontSize = 12;
  return s;
}

// Leaves 8 at each side and 4 above and below, with a height of at least 24: a 100x14 text gives
// 116x24, a 100x20 text 116x28. paintTooltipBox centres the text, which turns the extra size into
// padding.
QSizeF tooltipBoxSize(QSizeF text) { return {text.width() + 16, std::max(24.0, text.height() + 8)}; }

namespace {

int& tooltipLive() {
  static int n = 0;
  return n;
}
// Goes up with each overlay built and never down, unlike tooltipLive, which the Tooltip destructor
// lowers again.
int& tooltipOverlays() {
  static int n = 0;
  return n;
}

bool fromTouch(const QMouseEvent& e) {
  const QInputDevice* d = e.device();
  return d && d->type() == QInputDevice::DeviceType::TouchScreen;
}

const CurvePtr& tooltipFadeCurve() {
  static const CurvePtr c = Curves::fastOutSlowIn();
  return c;
}

}  // namespace

// ---- overlay ----

TooltipOverlay::TooltipOverlay(QString message, TooltipLook look, TextStyle style)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      message_(std::move(message)),
      look_(look),
      style_(std::move(style)) {
  ++tooltipOverlays();
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_ShowWithoutActivating);
  style_.color = look_.text;
}

// Repaints but keeps the window's size; Tooltip::setMessage places a shown box again to fit the
// new text.
void TooltipOverlay::setMessage(QString message) {
  message_ = std::move(message);
  update();
}

void TooltipOverlay::setOpacity(double opacity) {
  if (opacity == opacity_) return;
  opacity_ = opacity;
  update();
}

QSizeF TooltipOverlay::boxSize() const {
  TextPainter t({TextRun{message_, style_}});
  t.layout();
  // Rounded up to whole pixels so that a fractional text size does not make the box too small.
  return tooltipBoxSize(QSizeF(std::ceil(t.size().width()), std::ceil(t.size().height())));
}

void TooltipOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setOpacity(opacity_);
  paintTooltipBox(p, QRectF(rect()), message_, look_, style_);
}

void paintTooltipBox(QPainter& p, const QRectF& r, const QString& message, const TooltipLook& look,
                     const TextStyle& style) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(AppShape::all(4).outerPath(r), look.fill.toQColor());
  TextStyle s = style;
  s.color = look.text;
  TextPainter t({TextRun{message, s}});
  t.layout();
  t.paint(&p, QPointF(r.left() + (r.width() - t.size().width()) / 2, r.top() + (r.height() - t.size().height()) / 2));
  p.restore();
}

// ---- Tooltip ----

Tooltip::Tooltip(QWidget* target, QString message, TooltipOptions options)
    : QObject(target), target_(target), message_(std::move(message)), options_(options) {
  ++tooltipLive();
  target_->installEventFilter(this);

  // The target's destructor runs before its children go; from then on it
  // is not touched.
  connect(target_, &QObject::destroyed, this, [this] {
    // From here on the flag keeps the event handlers, place() and the destructor away from the
    // target.
    targetGone_ = true;
    cancelTimer();
    overlay_.reset();
  });
  describe(true);
}

Tooltip::~Tooltip() {
  --tooltipLive();
  // The timer callbacks use this object, so none may stay scheduled past its destruction.
  cancelTimer();
  overlay_.reset();
  if (!targetGone_) {
    describe(false);
    target_->removeEventFilter(this);
  }
}

int Tooltip::liveCount() { return tooltipLive(); }
int Tooltip::overlaysMade() { return tooltipOverlays(); }

void Tooltip::setMessage(QString message) {
  // The old description is taken back before the new one is set. Otherwise describe(true) would
  // save the old message as the target's own description and restore that at the end.
  describe(false);
  message_ = std::move(message);
  describe(true);
  if (message_.isEmpty()) dismiss();
  if (overlay_) {
    overlay_->setMessage(message_);
    if (shown_) place();
  }
}

void Tooltip::describe(bool on) {
  if (on) {
    if (message_.isEmpty() || options_.excludeFromSemantics) return;
    previousDescription_ = target_->accessibleDescription();
    target_->setAccessibleDescription(message_);
    described_ = true;
  } else if (described_) {
    target_->setAccessibleDescription(previousDescription_);
    described_ = false;
  }
}

double Tooltip::opacity() const { return fade_ ? tooltipFadeCurve()->transform(fade_->value()) : 0.0; }

void Tooltip::cancelTimer() {
  if (timer_) FrameScheduler::instance().cancelTimer(timer_);
  if (pressTimer_) FrameScheduler::instance().cancelTimer(pressTimer_);
  timer_ = pressTimer_ = 0;
}

void Tooltip::handleEnter() {
  if (targetGone_ || message_.isEmpty()) return;
  longPress_ = false;
  show();
}

void Tooltip::handleLeave() {
  // A box opened by holding ignores the leave; the release starts its hide delay instead.
  if (shown_ && !longPress_) hideLater(kTooltipHideDelay);
}

void Tooltip::show() {
  // Coming back before the hide delay ends keeps the box up.
  if (timer_) FrameScheduler::instance().cancelTimer(timer_);
  timer_ = 0;
  const ThemePtr theme = Theme::peek(target_);
  // Look and text style are fixed when the overlay is built, so another theme needs a new one.
  if (overlay_ && overlayTheme_ != theme) overlay_.reset();
  if (!overlay_) {
    overlay_ = std::make_unique<TooltipOverlay>(message_, tooltipLookOf(theme->brightness()), tooltipTextStyle(*theme));
    overlayTheme_ = theme;
  }
  // Made once and kept across overlays; the listeners read overlay_ at each call, so they follow a
  // replaced one.
  if (!fade_) {
    fade_ = std::make_unique<AnimationController>(
        this, AnimationController::Options{.duration = kTooltipFadeIn, .reverseDuration = kTooltipFadeOut});
    fade_->addListener(
        [this] {
          if (overlay_) overlay_->setOpacity(opacity());
        },
        this);
    fade_->addStatusListener(
        [this](AnimationStatus s) {
          if (s == AnimationStatus::dismissed && overlay_) overlay_->hide();
        },
        this);
  }
  shown_ = true;
  place();
  overlay_->show();
  fade_->setDuration(motionDuration(target_, kTooltipFadeIn));
  fade_->setReverseDuration(motionDuration(target_, kTooltipFadeOut));
  fade_->forward();
  // A rebuilt overlay takes the current fade value at once, without waiting for the next change.
  overlay_->setOpacity(opacity());
}

void Tooltip::place() {
  if (!overlay_ || targetGone_) return;
  QWidget* window = target_->window();
  const QSizeF box = overlay_->boxSize();
  const QPointF centre = target_->mapTo(window, QPointF(target_->width() / 2.0, target_->height() / 2.0));
  const QPointF at = tooltipPosition(QSizeF(window->size()), box, centre, options_.preferBelow);
  // The box is placed within the target's window, not the screen, then mapped to global
  // coordinates; the rectangle is rounded outwards to whole pixels.
  overlay_->setGeometry(QRectF(window->mapToGlobal(at), box).toAlignedRect());
}

void Tooltip::hideLater(Duration delay) {
  if (timer_) FrameScheduler::instance().cancelTimer(timer_);
  timer_ = FrameScheduler::instance().startTimer(
      delay,
      [this] {
        timer_ = 0;
        dismiss();
      },
      this);
}

void Tooltip::dismiss() {
  // Comes before the shown_ check, because a touch hold may be pending while no box is up.
  cancelTimer();
  longPress_ = false;
  if (!shown_) return;
  shown_ = false;
  if (fade_) fade_->reverse();
}

bool Tooltip::eventFilter(QObject* watched, QEvent* event) {
  if (watched != target_ || targetGone_) return false;
  switch (event->type()) {
    case QEvent::ToolTip: return !message_.isEmpty();  // the platform's tooltip never shows here
    case QEvent::Enter: handleEnter(); break;
    case QEvent::Leave: handleLeave(); break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      // Must come before the hold timer starts, since dismiss() cancels both timers.
      dismiss();
      // A finger (a press made from a touch) shows the box by holding.
      if (fromTouch(*static_cast<QMouseEvent*>(event)) && !message_.isEmpty()) {
        pressTimer_ = FrameScheduler::instance().startTimer(
            kTooltipLongPress,
            [this] {
              pressTimer_ = 0;
              show();
              longPress_ = true;
            },
            this);
      }
      break;
    case QEvent::MouseButtonRelease:
      // A release before the hold time is up is a tap and shows nothing.
      if (pressTimer_) {
        FrameScheduler::instance().cancelTimer(pressTimer_);
        pressTimer_ = 0;
      }
      if (longPress_) hideLater(kTooltipLongPressStay);
      break;
    case QEvent::Hide: dismiss(); break;
    default: break;
  }
  return false;
}

// ---- TooltipText ----

TooltipText::TooltipText(StyledText* text, QWidget* parent) : View(parent), text_(text) {
  text_->setParent(this);
  text_->onPainted = [this] { checkCut(); };
}

void TooltipText::checkCut() {
  const bool value = text_->isCut();
  // The text reports after every paint; only a changed value goes further.
  if (value == lastReported_) return;
  lastReported_ = value;
  handleCut(value);
}

void TooltipText::handleCut(bool cut) {
  // Reports made before the event loop runs share one call, and the last one counts: true followed
  // by false applies just false.
  const bool scheduled = pending_.has_value();
  pending_ = cut;
  // Reports come from painting; the change waits for the event loop, and is
  // dropped with this view.
  if (!scheduled) QTimer::singleShot(0, this, [this] { applyPending(); });
}

void TooltipText::applyPending() {
  const std::optional<bool> value = pending_;
  // Cleared first, so that a later report schedules a new call.
  pending_.reset();
  if (!value || *value == cut_) return;
  cut_ = *value;
  rebuild();
}

void TooltipText::rebuild() {
  ++rebuilds_;
  if (cut_ && !tooltip_) {
    tooltip_ = new Tooltip(this, text_->text(), TooltipOptions{.preferBelow = false, .excludeFromSemantics = false});
  } else if (!cut_ && tooltip_) {
    delete tooltip_;
    tooltip_ = nullptr;
  }
}

QSizeF TooltipText::measure(const BoxConstraints& c) const { return text_->measure(c); }
std::optional<qreal> TooltipText::baseline() const { return text_->baseline(); }

void TooltipText::layoutChildren() { text_->setGeometry(rect()); }

TooltipLabel::TooltipLabel(QString text, std::optional<TextStyle> style, int maxLines, QWidget* parent)
    : TooltipText(new StyledText(std::move(text), std::move(style), maxLines), parent) {}

// ---- HoverTooltip ----

HoverTooltip::HoverTooltip(QWidget* target, QString message)
    : QObject(target), target_(target), message_(std::move(message)) {
  target_->setAccessibleDescription(message_);
  target_->installEventFilter(this);
}

bool HoverTooltip::eventFilter(QObject* watched, QEvent* event) {
  if (watched != target_ || tooltip_) return false;
  if (event->type() == QEvent::Enter) {
    target_->removeEventFilter(this);
    // Cleared so that the Tooltip saves an empty previous description instead of this same
    // message.
    target_->setAccessibleDescription(QString());
    tooltip_ = new Tooltip(target_, message_, TooltipOptions{.preferBelow = true, .excludeFromSemantics = false});
    // The Enter being handled is passed on by hand, so the box appears on this first hover.
    tooltip_->handleEnter();
  }
  return false;
}

}  // namespace quorvex::ui
