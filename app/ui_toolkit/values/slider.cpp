/*
 * Turns taps, horizontal drags and arrow keys into values, and paints the track and a value
 * bubble. The recognizers lead to start(), set() and end(): set() reports through onChanged and
 * remembers the value in pending_, and end() hands that value to onChangeEnd. The thumb is drawn
 * from range_.value, which a gesture does not write, so it moves only when the owner answers with
 * setValue(). The bubble is a separate widget on the slider's parent, and updateBubble() shows,
 * places or hides it as the activation and the thumb change.
 */
#include "app/ui_toolkit/values/slider.h"

#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/gesture_binding.h"
#include "app/ui_toolkit/gesture_recognizers.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/values/value_accessibility.h"

#include <QKeyEvent>
#include <QPainter>
#include <QEvent>
#include <QTextLayout>

#include <cmath>

namespace quorvex::ui {

using namespace std::chrono_literals;

namespace {

// Declines pointers while there is no tap handler. Clearing the handlers in applyEnabled() is thus
// what takes a disabled slider out of gesture handling.
class SliderTap : public TapGestureRecognizer {
 public:
  bool isPointerAllowed(const PointerEvent& down) const override {
    return onTapDown != nullptr && TapGestureRecognizer::isPointerAllowed(down);
  }
};

class SliderDrag : public HorizontalDragGestureRecognizer {
 public:
  bool isPointerAllowed(const PointerEvent& down) const override {
    return onStart != nullptr && HorizontalDragGestureRecognizer::isPointerAllowed(down);
  }
};

}  // namespace

void GappedSliderShape::paint(QPainter& p, QSizeF size, std::optional<int> divisions, bool enabled, bool rtl,
                              double activation, double value) const {
  const GappedTrack g = gappedTrack(size, value, activation, divisions, rtl);
  const GappedTrackColors c = gappedTrackColors(*scheme_, enabled);
  p.setRenderHint(QPainter::Antialiasing);
  // Reading direction goes into gappedTrack(), so here leftActive alone decides which piece gets
  // the active colour. Either piece may be absent.
  const Color leftColor = g.leftActive ? c.active : c.inactive;
  const Color rightColor = g.leftActive ? c.inactive : c.active;
  if (g.left) p.fillPath(AppShape::of({8, 2, 2, 8}).outerPath(*g.left), leftColor.toQColor());
  if (g.right) p.fillPath(AppShape::of({2, 8, 8, 2}).outerPath(*g.right), rightColor.toQColor());
  p.setPen(Qt::NoPen);
  for (const GappedTrackStop& s : g.stops) {
    p.setBrush((s.active ? c.activeStop : c.inactiveStop).toQColor());
    p.drawEllipse(s.centre, 2, 2);
  }
  p.fillPath(AppShape::all(1000).outerPath(g.thumb), c.active.toQColor());
}

// The activation is not shortened when animations are disabled.
Slider::Slider(QWidget* parent) : View(parent), activation_(this, {.duration = 100ms}) {
  installValueAccessibility();
  auto* detector = new GestureDetector(this);
  tap_ = &detector->add<SliderTap>();
  drag_ = &detector->add<SliderDrag>();
  GestureBinding::instance().installEventFilter();
  // The bubble is a widget of its own, so repainting the slider would not refresh it; each
  // activation step has to update both.
  activation_.addListener(
      [this] {
        update();
        updateBubble();
      },
      this);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  // There is no callback yet, so the slider starts out disabled.
  applyEnabled();
}

void Slider::setValue(double value) {
  range_.value = value;
  update();
  updateBubble();
}

void Slider::setRange(double min, double max) {
  range_.min = min;
  range_.max = max;
  update();
}

void Slider::setDivisions(std::optional<int> divisions) {
  range_.divisions = divisions;
  update();
}

void Slider::setLabel(std::optional<QString> label) {
  label_ = std::move(label);
  update();
  updateBubble();
}

void Slider::setShape(std::shared_ptr<const SliderShape> shape) {
  shape_ = std::move(shape);
  // The shape decides the height, 44 or 28, so the layout must measure again.
  updateGeometry();
  update();
}

void Slider::setOnChanged(std::function<void(double)> onChanged) {
  onChanged_ = std::move(onChanged);
  applyEnabled();
}

void Slider::setOnChangeEnd(std::function<void(double)> onChangeEnd) { onChangeEnd_ = std::move(onChangeEnd); }

// Tap and drag share start() and end(). An end() that follows another one finds nothing pending
// and reports nothing.
void Slider::applyEnabled() {
  if (sliderEnabled()) {
    tap_->onTapDown = [this](QPointF g) { start(g); };
    tap_->onTapUp = [this](QPointF) { end(); };
    tap_->onTap = [] {};
    tap_->onTapCancel = [this] { end(); };
    drag_->onStart = [this](QPointF g) { start(g); };
    drag_->onUpdate = [this](const DragUpdateDetails& d) { set(tAt(d.position)); };
    drag_->onEnd = [this](const DragEndDetails&) { end(); };
    drag_->onCancel = [this] { end(); };
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  } else {
    tap_->onTapDown = nullptr;
    tap_->onTapUp = nullptr;
    tap_->onTap = nullptr;
    tap_->onTapCancel = nullptr;
    drag_->onStart = nullptr;
    drag_->onUpdate = nullptr;
    drag_->onEnd = nullptr;
    drag_->onCancel = nullptr;
    unsetCursor();
    setFocusPolicy(Qt::NoFocus);
    // Changing the focus policy does not take away focus the widget already holds.
    if (hasFocus()) clearFocus();
    // Disabling in the middle of a gesture drops the pending value without calling onChangeEnd.
    // With the handlers gone no gesture will call end() any more, so the activation is reversed
    // here too.
    pending_.reset();
    activation_.reverse();
  }
  update();
}

double Slider::controlHeight() const { return !shape_ || shape_->gapped() ? 44 : 28; }
double Slider::inset() const { return !shape_ || shape_->gapped() ? 2 : 14; }

double Slider::thumbX() const { return sliderThumbX(width(), inset(), normalized(), isRightToLeft()); }

std::optional<QString> Slider::bubbleText() const {
  if (sliderDivisions(range_.divisions)) return label_;
  return std::nullopt;
}

// Uses the same width, inset and direction as thumbX(), so that pointer and thumb agree on where a
// value lies.
double Slider::tAt(QPointF global) const {
  return sliderNormalizedAt(mapFromGlobal(global).x(), width(), inset(), isRightToLeft());
}

void Slider::start(QPointF global) {
  activation_.forward();
  set(tAt(global));
}

// Reports only a value that differs from the owner's. With range_.value at 4, moves that keep
// snapping to 4 are silent and the first that gives 6 calls onChanged(6); if the owner does not
// take it over, the next move at 6 reports it again. A value that is not finite leaves pending_ as
// it was.
void Slider::set(double t) {
  const double v = sliderSnapped(range_, t);
  if (!std::isfinite(v)) return;
  pending_ = v;
  if (v != range_.value && onChanged_) {
    const auto call = onChanged_;
    call(v);
  }
}

// pending_ is set even when the value did not change, so a tap on the current value still calls
// onChangeEnd, without an onChanged before it. It is cleared before the call, so an end() from
// inside the callback does not report twice.
void Slider::end() {
  activation_.reverse();
  if (!pending_) return;
  const double v = *pending_;
  pending_.reset();
  if (onChangeEnd_) {
    const auto call = onChangeEnd_;
    call(v);
  }
}

// A step is a complete change: onChanged, then onChangeEnd, with no pending value and no bubble
// activation. At a limit, where the adjusted value equals the current one, neither is called.
void Slider::adjust(int direction) {
  if (!onChanged_) return;
  const double v = sliderAdjusted(range_, direction);
  if (v == range_.value || !std::isfinite(v)) return;
  const auto changed = onChanged_;
  // Copied before the first call, since onChanged may replace the handlers. No member is read
  // after that call.
  const auto changeEnd = onChangeEnd_;
  changed(v);
  if (changeEnd) changeEnd(v);
}

QSizeF Slider::measure(const BoxConstraints& constraints) const {
  const BoxConstraints c = constraints.sane();
  return {c.hasBoundedWidth() ? c.maxWidth : c.constrainWidth(200), c.constrainHeight(controlHeight())};
}

void Slider::paintEvent(QPaintEvent*) {
  const ColorSchemePtr scheme = colorScheme(this);
  QPainter p(this);
  const bool rtl = isRightToLeft();
  const QSizeF size(width(), controlHeight());
  if (shape_) {
    shape_->paint(p, size, range_.divisions, sliderEnabled(), rtl, activation(), normalized());
  } else {
    // Built for each paint, so the default look follows the current colour scheme.
    GappedSliderShape(scheme).paint(p, size, range_.divisions, sliderEnabled(), rtl, activation(), normalized());
  }
}

namespace {

struct BubbleText {
  std::unique_ptr<QTextLayout> layout;
  double width = 0;
};

BubbleText layOutBubble(const Slider* slider, const QString& text) {
  const TextStyle style = textStyleOf(const_cast<Slider*>(slider), AppTextStyle::subheadline, true);
  BubbleText out;
  out.layout = std::make_unique<QTextLayout>(text, style.toQFont(mediaSettingsOf(const_cast<Slider*>(slider)).textScale));
  QTextOption option;
  option.setTextDirection(slider->layoutDirection());
  out.layout->setTextOption(option);
  out.layout->beginLayout();
  QTextLine line = out.layout->createLine();
  // A width of 1e6 keeps the label from wrapping, so the natural width is that of the whole text.
  line.setLineWidth(1e6);
  out.layout->endLayout();
  out.width = line.naturalTextWidth();
  return out;
}

}  // namespace

// Draws the slider's bubble above it: a transparent layer on the slider's
// parent, since a widget cannot paint outside its own rectangle.
class SliderBubble : public QWidget {
 public:
  SliderBubble(Slider* slider, QWidget* parent) : QWidget(parent), slider_(slider) {
    // Presses pass through to whatever lies under the bubble.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setObjectName(QString());
  }
  // Rounds outwards to whole pixels and keeps the offset that leads back to slider coordinates.
  // With the slider at (20, 100), a rectangle at (30.5, -44) sized 40 by 34 becomes (50, 56) sized
  // 41 by 34, and offset_ is (30, -44). paintEvent() then shifts by (-30, 44), so the fraction of
  // 0.5 is kept.
  void place(const QRectF& inSlider) {
    const QPoint origin = slider_->mapTo(parentWidget(), QPoint(0, 0));
    const QRect r = inSlider.translated(origin).toAlignedRect();
    setGeometry(r);
    offset_ = r.topLeft() - origin;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.translate(-offset_);
    slider_->paintBubble(p);
  }

 private:
  Slider* slider_;
  QPoint offset_;
};

// The bubble belongs to the slider's parent and holds a plain pointer to the slider, so it must
// not outlive it. If the parent has already deleted it, the QPointer is null and the delete does
// nothing.
Slider::~Slider() { delete bubble_.data(); }

std::optional<QRectF> Slider::bubbleRect() const {
  const std::optional<QString> text = bubbleText();
  if (!text || !(activation() > 0)) return std::nullopt;
  return sliderBubbleRect(thumbX(), layOutBubble(this, *text).width);
}

void Slider::paintBubble(QPainter& p) const {
  const std::optional<QString> text = bubbleText();
  if (!text || !(activation() > 0)) return;
  const ColorSchemePtr scheme = colorScheme(const_cast<Slider*>(this));
  // Laid out for this paint only.
  const BubbleText laid = layOutBubble(this, *text);
  const double x = thumbX();
  const QRectF bubble = sliderBubbleRect(x, laid.width);
  p.save();
  // Scales about the point 10 above the slider at the thumb's centre, so the bubble grows out of
  // the thumb. At activation 0.5 a point at y = -30 is drawn at y = -20.
  p.translate(x, -10);
  p.scale(activation(), activation());
  p.translate(-x, 10);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(AppShape::all(16).outerPath(bubble), scheme->inverseSurface.toQColor());
  p.setPen(scheme->inverseOnSurface.toQColor());
  const QTextLine line = laid.layout->lineAt(0);
  line.draw(&p, QPointF(bubble.left() + 8 - line.x(), bubble.center().y() - line.height() / 2));
  p.restore();
}

void Slider::updateBubble() {
  const std::optional<QRectF> r = bubbleRect();
  if (!r || !parentWidget() || !isVisible()) {
    if (bubble_) bubble_->hide();
    return;
  }
  // place() maps from the slider to the bubble's parent, so after a change of parent the bubble
  // has to be made anew.
  if (!bubble_ || bubble_->parentWidget() != parentWidget()) {
    delete bubble_.data();
    bubble_ = new SliderBubble(this, parentWidget());
  }
  bubble_->place(*r);
  bubble_->show();
  bubble_->raise();
  // The rectangle is the unscaled one and may stay the same while the activation changes, so the
  // repaint is asked for explicitly.
  bubble_->update();
}

// The bubble is placed in the parent's coordinates and does not move along with the slider by
// itself.
void Slider::moveEvent(QMoveEvent*) { updateBubble(); }
void Slider::resizeEvent(QResizeEvent*) { updateBubble(); }

void Slider::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ParentChange) {
    delete bubble_.data();
  }
  View::changeEvent(event);
}

void Slider::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (sliderEnabled() && (key == Qt::Key_Right || key == Qt::Key_Left)) {
    // From right to left the values grow leftwards, so there Key_Left steps by +1. The key is
    // accepted even when a limit leaves nothing to change.
    const int right = isRightToLeft() ? -1 : +1;
    adjust(key == Qt::Key_Right ? right : -right);  // held keys repeat
    event->accept();
    return;
  }
  View::keyPressEvent(event);
}

// The value is changed by the recognizers, not here. Accepting the event keeps the press from
// reaching the parent widget.
void Slider::mousePressEvent(QMouseEvent* event) {
  if (sliderEnabled()) {
    event->accept();
  } else {
    View::mousePressEvent(event);
  }
}

void Slider::mouseReleaseEvent(QMouseEvent* event) {
  if (sliderEnabled()) {
    event->accept();
  } else {
    View::mouseReleaseEvent(event);
  }
}

}  // namespace quorvex::ui
