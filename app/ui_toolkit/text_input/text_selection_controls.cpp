#include "app/ui_toolkit/text_input/text_selection_controls.h"

#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/simulation.h"
#include "app/ui_toolkit/theme.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {
namespace {

constexpr double kKnob = 8.25;
constexpr double kHandleWidth = 16.5;
constexpr double kHandleOverhang = 13.5;

class HandleView : public View {
 public:
  HandleView(TextSelectionHandleType type, QSizeF size, QWidget* parent) : View(parent), type_(type), size_(size) {
    setAttribute(Qt::WA_TranslucentBackground);
    resize(size.toSize());
  }
  QSizeF measure(const BoxConstraints& c) const override { return c.constrain(size_); }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (type_ == TextSelectionHandleType::collapsed) return;  // the caret's handle draws nothing
    QPainter p(this);
    if (type_ == TextSelectionHandleType::right) {
      p.translate(size_.width() / 2, size_.height() / 2);
      p.rotate(180);
      p.translate(-size_.width() / 2, -size_.height() / 2);
    }
    HandlePainter(Theme::peek(this)->colorScheme()->primary).paint(p, size_);
  }

 private:
  TextSelectionHandleType type_;
  QSizeF size_;
};

class PointerControls final : public TextSelectionControls {
 public:
  QSizeF handleSize(double) const override { return {0, 0}; }
  QPointF handleAnchor(TextSelectionHandleType, double) const override { return {0, 0}; }
  QWidget* buildHandle(TextSelectionHandleType type, double, QWidget* parent) const override {
    return new HandleView(type, QSizeF(0, 0), parent);
  }
};

class TouchControls final : public TextSelectionControls {
 public:
  QSizeF handleSize(double h) const override { return {kHandleWidth, h + kHandleOverhang}; }
  QPointF handleAnchor(TextSelectionHandleType type, double h) const override {
    switch (type) {
      case TextSelectionHandleType::left: return {kKnob, h + kHandleOverhang};
      case TextSelectionHandleType::right: return {kKnob, h};
      case TextSelectionHandleType::collapsed: return {kKnob, h + kHandleOverhang / 2};
    }
    return {};
  }
  QWidget* buildHandle(TextSelectionHandleType type, double h, QWidget* parent) const override {
    return new HandleView(type, handleSize(h), parent);
  }
};

}  // namespace

const TextSelectionControls* textSelectionControlsFor(TargetPlatform platform) {
  static const PointerControls pointer;
  static const TouchControls touch;
  return isDesktop(platform) ? static_cast<const TextSelectionControls*>(&pointer) : &touch;
}

void HandlePainter::paint(QPainter& p, QSizeF size) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // The shadow: the knob moved 2 down, black at 0x4D, blurred (sigma 4).
  const QPointF shadowAt(kKnob, kKnob + 2);
  const double sigma = 4;
  QRadialGradient g(shadowAt, kKnob + 2 * sigma);
  const double inner = std::max(0.0, (kKnob - sigma) / (kKnob + 2 * sigma));
  g.setColorAt(0, QColor(0, 0, 0, 0x4D));
  g.setColorAt(inner, QColor(0, 0, 0, 0x4D));
  g.setColorAt(kKnob / (kKnob + 2 * sigma), QColor(0, 0, 0, 0x26));
  g.setColorAt(1, QColor(0, 0, 0, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawEllipse(shadowAt, kKnob + 2 * sigma, kKnob + 2 * sigma);
  // The stem, then the knob.
  const QColor c = color_.toQColor();
  p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(kKnob, kKnob), QPointF(kKnob, size.height() - 1));
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawEllipse(QPointF(kKnob, kKnob), kKnob, kKnob);
  p.restore();
}

void MagnifierController::show(QWidget* loupe) {
  loupe_ = loupe;
  shown_ = true;
  if (loupe_) loupe_->show();
}

void MagnifierController::hide() {
  if (!shown_) return;
  shown_ = false;
  QPointer<QWidget> loupe = loupe_;
  if (!animation_) {
    if (loupe) loupe->hide();
    return;
  }
  // Shrinks away first; a loupe grown again meanwhile stays.
  animation_->addStatusListener([this, loupe](AnimationStatus s) {
    if (s == AnimationStatus::dismissed && !shown_ && loupe) loupe->hide();
  }, loupe.data());
  animation_->animateBack(0.0);
}

double loupeTargetX(double gestureX, double screenLeft, double screenWidth) {
  const double lo = screenLeft + kLoupeEdge;
  const double hi = std::max(lo, screenLeft + screenWidth - kLoupeEdge);
  return std::clamp(gestureX, lo, hi);
}

LoupePlacement loupePlacement(const QRectF& caret, double x, double grow) {
  const double a = std::min(grow, 1.0);
  const double w = caret.width() + (kLoupeWidth - caret.width()) * grow;
  const double h = caret.height() + (kLoupeHeight - caret.height()) * grow;
  const QPointF c = caret.center();
  LoupePlacement out;
  out.rect = QRectF(c.x() + (x - c.x()) * a - w / 2, c.y() - kLoupeRise * a - h / 2, w, h);
  out.focalOffset = QPointF(0, kLoupeRise * a);
  out.opacity = std::min(2 * grow, 1.0);
  return out;
}

TextLoupe::TextLoupe(MagnifierController* controller, std::shared_ptr<ValueNotifier<MagnifierInfo>> info,
                     QWidget* source)
    : View(nullptr),
      controller_(controller),
      source_(source),
      grow_(std::make_unique<AnimationController>(
          this, AnimationController::Options{.value = 0.0,
                                             .duration = std::chrono::milliseconds(276),
                                             .reverseDuration = std::chrono::milliseconds(276),
                                             .lowerBound = 0.0,
                                             .upperBound = 1.2})),
      x_(std::make_unique<AnimationController>(
          this, AnimationController::Options{.value = 0.0, .lowerBound = -1e9, .upperBound = 1e9})) {
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput |
                 Qt::WindowStaysOnTopHint);
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  if (source) Theme::wrap(source, this);
  grow_->addListener([this] { place(); }, this);
  x_->addListener([this] { place(); }, this);
  growIn();
  if (controller_) controller_->setAnimation(grow_.get());
  setInfo(std::move(info));
}

TextLoupe::~TextLoupe() {
  if (info_) info_->removeListener(infoListener_);
  if (controller_ && controller_->animation() == grow_.get()) controller_->setAnimation(nullptr);
}

void TextLoupe::setInfo(std::shared_ptr<ValueNotifier<MagnifierInfo>> info) {
  if (info_) info_->removeListener(infoListener_);
  info_ = std::move(info);
  if (info_) infoListener_ = info_->addListener([this] { onInfoChanged(); }, this);
  follow();
  place();
}

void TextLoupe::growIn() {
  grow_->animateWith(std::make_shared<SpringSimulation>(SpringDescription{1, 70, 10}, grow_->value(), 1.0,
                                                        grow_->velocity()));
}

QRectF TextLoupe::screenRect() const {
  if (screenOverride_) return *screenOverride_;
  const QScreen* s = source_ && source_->screen() ? source_->screen() : QGuiApplication::primaryScreen();
  return s ? QRectF(s->geometry()) : QRectF(0, 0, 1e6, 1e6);
}

void TextLoupe::follow() {
  if (!info_) return;
  const QRectF screen = screenRect();
  const double target = loupeTargetX(info_->value().globalGesturePosition.x(), screen.left(), screen.width());
  if (!lastTarget_) {
    x_->setValue(target);
  } else if (target != *lastTarget_) {
    x_->animateWith(std::make_shared<SpringSimulation>(SpringDescription{1, 506, 37.8}, x_->value(), target,
                                                       x_->velocity()));
  }
  lastTarget_ = target;
}

void TextLoupe::onInfoChanged() {
  if (controller_ && !controller_->shown()) growIn();
  follow();
  place();
}

LoupePlacement TextLoupe::placement() const {
  const QRectF caret = info_ ? info_->value().caretRect : QRectF();
  return loupePlacement(caret, x_->value(), grow_->value());
}

BoxShadow loupeShadow() { return BoxShadow{Color::fromArgb(0x0F000000), QPointF(0, 0), 12, 0}; }

int loupeShadowMargin() { return static_cast<int>(std::ceil(3 * loupeShadow().blurSigma())); }

void TextLoupe::place() {
  const LoupePlacement l = placement();
  // The window holds the shadow around the bubble too.
  const int m = loupeShadowMargin();
  setGeometry(l.rect.toAlignedRect().adjusted(-m, -m, m, m));
  setWindowOpacity(l.opacity);
  update();
}

void TextLoupe::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const int m = loupeShadowMargin();
  const QRectF box = QRectF(rect()).adjusted(m + 1, m + 1, -m - 1, -m - 1);
  const QPainterPath capsule = roundedSuperellipsePath(box, AppRadius::all(1000));
  const LoupePlacement l = placement();
  {
    // An outer shadow: nothing of it under the lens.
    QPainterPath outside;
    outside.addRect(QRectF(rect()));
    p.save();
    p.setClipPath(outside.subtracted(capsule));
    paintBlurredShape(p, capsule, loupeShadow());
    p.restore();
  }
  p.save();
  p.setClipPath(capsule);
  if (source_) {
    // The text at the caret, magnified.
    const QPointF focal = source_->mapFromGlobal(l.rect.center() + l.focalOffset);
    const QSizeF seen(box.width() / kLoupeMagnification, box.height() / kLoupeMagnification);
    const QRect from = QRectF(focal - QPointF(seen.width() / 2, seen.height() / 2), seen).toAlignedRect();
    p.drawPixmap(box, source_->grab(from), QRectF(0, 0, from.width(), from.height()));
  }
  p.fillPath(capsule, QColor(255, 255, 255, 0x0A));
  p.restore();
  const Color line = Theme::peek(this)->colorScheme()->onSurface.withAlpha(0.08);
  RoundedSuperellipseBorder{AppRadius::all(1000), BorderSide{line, 1.0}}.paint(p, box);
}

TextLoupe* buildTextLoupe(TargetPlatform platform, MagnifierController* controller,
                          std::shared_ptr<ValueNotifier<MagnifierInfo>> info, QWidget* source) {
  if (isDesktop(platform)) return nullptr;
  return new TextLoupe(controller, std::move(info), source);
}

}  // namespace quorvex::ui
