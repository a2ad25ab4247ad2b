/*
 * Enter and leave events on the slots of a row drive two springs, one for opacity and one for the
 * glide between buttons, and their ticks repaint the painter. Each paint asks the mark for its
 * rectangle, worked out afresh from the current slot's place in the stack and kept as the start of
 * the next glide. Slots and painter hold the mark, and the mark its slot, through QPointer, so
 * either side may go first.
 */
#include "app/ui_toolkit/tonal/hover_mark.h"

#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/layout/spring.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/tonal/tonal_metrics.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPointingDevice>

namespace quorvex::ui {

HoverMark::HoverMark(QWidget* stack, QObject* owner)
    : QObject(owner), stack_(stack), slide_(std::make_unique<Spring>(this, 1.0)),
      fade_(std::make_unique<Spring>(this, 0.0)) {}

// The springs go with the mark, so a group disposed mid-glide ticks no more.
HoverMark::~HoverMark() = default;

bool HoverMark::hidden() const { return fade_->value() < kMarkHiddenBelow; }
double HoverMark::fade() const { return fade_->value(); }
double HoverMark::slide() const { return slide_->value(); }

void HoverMark::onMotion(std::function<void()> fn, QObject* guard) {
  slide_->addListener(fn, guard);
  fade_->addListener(std::move(fn), guard);
}

// A mark still in sight glides on from the rectangle it was last painted at, even if that lies
// halfway between two buttons. A hidden one has no place to come from, so the slide jumps to its
// end and the mark fades in on the spot. The hidden test has to read the fade before it is sent
// towards 1.
void HoverMark::enter(HoverSlot* slot, QWidget* box) {
  slot_ = slot;
  box_ = box;
  from_ = hidden() ? std::nullopt : last_;
  if (from_) {
    slide_->jumpTo(0);
    slide_->springTo(markSlideSpring(), 1);
  } else {
    slide_->jumpTo(1);
  }
  fade_->springTo(markFadeSpring(), 1);
}

void HoverMark::leave(HoverSlot* slot) {
  // When the pointer goes from A to B and A's leave arrives after B's enter, B is already current
  // and the call must not fade the mark out.
  if (!slot || slot != slot_) return;
  slot_ = nullptr;
  box_ = nullptr;
  // With no slot left, the last painted rectangle is what the mark keeps while it fades.
  from_ = last_;
  fade_->springTo(markFadeSpring(), 0);
}

std::optional<QRectF> HoverMark::slotRect() const {
  // A slot whose widget has gone, or that is no longer inside the stack,
  // takes no mark.
  if (!box_ || !stack_ || !stack_->isAncestorOf(box_) || !box_->isVisibleTo(stack_)) return std::nullopt;
  // mapTo needs the stack to be an ancestor of the box, which the test above ensures.
  QRectF r(box_->mapTo(stack_.data(), QPointF(0, 0)), QSizeF(box_->size()));
  // Every widget clips its children to its own rectangle.
  for (QWidget* w = box_->parentWidget(); w && w != stack_; w = w->parentWidget()) {
    r = clipMarkRect(r, QRectF(w->mapTo(stack_.data(), QPointF(0, 0)), QSizeF(w->size())));
  }
  return markRectOf(r);
}

std::optional<QRectF> HoverMark::rect() {
  const bool h = hidden();
  std::optional<QRectF> result = markPaintRect(h, h ? std::nullopt : slotRect(), from_, slide_->value());
  last_ = result;
  return result;
}

HoverMarkScope::HoverMarkScope(QWidget* host, HoverMark* mark)
    : Scope<HoverMark*>(host, std::make_shared<HoverMark* const>(mark)) {}

HoverMark* HoverMarkScope::maybeOf(QWidget* context) {
  const Ptr p = of(context);
  return p ? *p : nullptr;
}

HoverMarkPainter::HoverMarkPainter(HoverMark* mark, QWidget* parent) : View(parent), mark_(mark) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  color_ = Theme::of(this)->colorScheme()->onSurface;
  mark->onMotion([this] { update(); }, this);
}

void HoverMarkPainter::dependenciesChanged() {
  const Color c = Theme::of(this)->colorScheme()->onSurface;
  // Dependencies can change without touching this colour; then no repaint is needed.
  if (c == color_) return;
  color_ = c;
  update();
}

void HoverMarkPainter::paintEvent(QPaintEvent*) {
  if (!mark_) return;
  const std::optional<QRectF> r = mark_->rect();
  if (!r || r->width() <= 0 || r->height() <= 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(AppShape::all(1000).outerPath(*r), color_.withAlpha(markAlpha(mark_->fade())).toQColor());
}

HoverSlot::HoverSlot(HoverMark* mark, bool enabled, QWidget* child, QWidget* parent)
    : View(parent), mark_(mark), enabled_(enabled), child_(child) {
  // Reparenting hides a widget in Qt, so the child has to be shown again.
  child_->setParent(this);
  child_->show();
  setAttribute(Qt::WA_Hover);
}

HoverSlot::~HoverSlot() {
  if (mark_) mark_->leave(this);
}

void HoverSlot::setMark(HoverMark* mark) {
  if (mark == mark_) return;
  if (mark_) mark_->leave(this);
  mark_ = mark;
}

void HoverSlot::setSlotEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // Disabling under the pointer fades the mark at once. Enabling starts nothing by itself: the
  // mark comes with the next enter event.
  if (!enabled_ && mark_) mark_->leave(this);
}

void HoverSlot::enterEvent(QEnterEvent* event) {
  View::enterEvent(event);
  const QPointingDevice* device = event->pointingDevice();
  const bool touch = device && device->type() == QInputDevice::DeviceType::TouchScreen;
  if (enabled_ && !touch && mark_) mark_->enter(this, this);
}

void HoverSlot::leaveEvent(QEvent* event) {
  View::leaveEvent(event);
  if (mark_) mark_->leave(this);
}

QSizeF HoverSlot::measure(const BoxConstraints& constraints) const { return measureWidget(child_, constraints); }
std::optional<qreal> HoverSlot::baseline() const { return baselineOf(child_); }

void HoverSlot::layoutChildren() { child_->setGeometry(rect()); }

}  // namespace quorvex::ui
