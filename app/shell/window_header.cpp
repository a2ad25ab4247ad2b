/*
 * Draws the title bar and turns mouse and key input on it into window actions. A button or the bar
 * calls a stored handler, WindowHeader's handlers start the controller's tasks, and the
 * controller's notifier brings the resulting state back through apply(), which updates glyphs and
 * tooltips. So a click does not change a button's look by itself; the look follows the reported
 * state. The layout class only places the header strip above the content.
 */
#include "app/shell/window_header.h"

#include "app/common/common_print.h"
#include "app/l10n/app_localizations.h"
#include "app/ui_toolkit/buttons/tooltip.h"
#include "app/ui_toolkit/focus_moved_by_key.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace quorvex {

namespace {

// Falls back to the app's current texts where the context has none, so a bar can be given tooltips
// while it is still being built.
const AppLocalizations& headerTexts(const QObject* context) {
  if (const AppLocalizations* l = AppLocalizations::maybeOf(context)) return *l;
  return currentAppLocalizations();
}

// The pin, tilted while unpinned and upright and filled while pinned.
void paintPinGlyph(QPainter& p, QRectF box, double pinned, const QColor& color) {
  p.save();
  p.translate(box.center());
  // The value runs from 0 to 1: at 0 the pin leans 45 degrees, at 0.5 it leans 22.5 degrees, at 1
  // it stands upright. The fill's opacity below follows the same value.
  p.rotate(45 * (1 - pinned));
  // The shape is drawn on a 16-unit grid around the box's centre. A 16 px box gives scale 1; a 32
  // px box would double the pen width too.
  const double s = box.width() / 16;
  p.scale(s, s);
  QPainterPath head;
  head.moveTo(-4, -7);
  head.lineTo(4, -7);
  head.lineTo(3, -1);
  head.lineTo(5.5, 2);
  head.lineTo(-5.5, 2);
  head.lineTo(-3, -1);
  head.closeSubpath();
  QPen pen(color, 1.3);
  pen.setJoinStyle(Qt::RoundJoin);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  QColor fill = color;
  fill.setAlphaF(static_cast<float>(pinned));
  p.setBrush(fill);
  p.drawPath(head);
  p.drawLine(QPointF(0, 2), QPointF(0, 8));
  p.restore();
}

}  // namespace

// --- buttons ---------------------------------------------------------------

CaptionButton::CaptionButton(CaptionButtonKind kind, QWidget* parent)
    : ui::View(parent), kind_(kind), tooltip_(new ui::Tooltip(this, QString())) {
  setFixedSize(kWidth, kHeight);
  // Focus comes by Tab and not by a click, so the focus fill does not stay behind after a mouse
  // press.
  setFocusPolicy(Qt::TabFocus);
  setAttribute(Qt::WA_Hover);
  ui::AnimationController::Options o;
  o.duration = std::chrono::milliseconds(200);
  pin_ = std::make_unique<ui::AnimationController>(this, o);
  pin_->addListener([this] { update(); }, this);
  // The ring shows only while the keys move the focus.
  ui::FocusMovedByKey::instance().addListener([this] {
    if (hasFocus()) update();
  }, this);
}

void CaptionButton::setPinned(bool pinned) {
  // An unchanged value starts no motion, so apply() may be called freely, as on a language switch.
  if (pinned == pinned_) return;
  pinned_ = pinned;
  // The duration is asked for at every change, not kept from the constructor.
  pin_->setDuration(ui::motionDuration(this, std::chrono::milliseconds(200)));
  if (pinned) pin_->forward();
  else pin_->reverse();
}

void CaptionButton::setRestore(bool restore) {
  if (restore == restore_) return;
  restore_ = restore;
  update();
}

void CaptionButton::setTooltip(const QString& text) { tooltip_->setMessage(text); }

QString CaptionButton::tooltip() const { return tooltip_->message(); }

void CaptionButton::press() {
  // The handler may rebuild the header; no exception leaves it.
  if (!onPressed_) return;
  try {
    onPressed_();
  } catch (const std::exception& e) {
    logWarning(std::string("caption button: ") + e.what());
  }
}

void CaptionButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ui::ColorSchemePtr s = ui::colorScheme(this);
  ui::Color glyph = s->onSurface;
  // The order decides which look wins: hover or press on close beats focus. A close button that
  // only has focus takes the neutral fill below and keeps the normal glyph colour.
  if (kind_ == CaptionButtonKind::close && (hovered_ || pressed_)) {
    p.fillRect(rect(), s->error.toQColor());
    if (pressed_) p.fillRect(rect(), s->onError.withAlpha(0.12).toQColor());
    glyph = s->onError;
  } else if (pressed_ || hasFocus()) {
    p.fillRect(rect(), s->onSurface.withAlpha(0.10).toQColor());
  } else if (hovered_) {
    p.fillRect(rect(), s->onSurface.withAlpha(0.08).toQColor());
  }
  if (hasFocus() && ui::FocusMovedByKey::instance().moved()) {
    const ui::BorderSide ring = ui::focusRingSide(*s);
    QPen pen(ring.color.toQColor(), ring.width);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 6, 6);
    p.setPen(Qt::NoPen);
  }
  // Centres a 10 px glyph: in a 46 by 32 button its corner is at (18, 11). The pin uses its own 16
  // px box, at (15, 8).
  const QRectF box((width() - 10) / 2.0, (height() - 10) / 2.0, 10, 10);
  switch (kind_) {
    case CaptionButtonKind::pin:
      paintPinGlyph(p, QRectF((width() - 16) / 2.0, (height() - 16) / 2.0, 16, 16), pin_->value(), glyph.toQColor());
      return;
    case CaptionButtonKind::minimize:
      p.translate(box.topLeft());
      ui::paintCaptionGlyph(p, ui::CaptionGlyph::minimize, box.size(), glyph);
      return;
    case CaptionButtonKind::maximize:
      p.translate(box.topLeft());
      ui::paintCaptionGlyph(p, restore_ ? ui::CaptionGlyph::restore : ui::CaptionGlyph::maximize, box.size(), glyph);
      return;
    case CaptionButtonKind::close:
      p.translate(box.topLeft());
      ui::paintCaptionGlyph(p, ui::CaptionGlyph::close, box.size(), glyph);
      return;
  }
}

void CaptionButton::enterEvent(QEnterEvent* e) {
  hovered_ = true;
  update();
  ui::View::enterEvent(e);
}

void CaptionButton::leaveEvent(QEvent* e) {
  hovered_ = false;
  update();
  ui::View::leaveEvent(e);
}

void CaptionButton::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return ui::View::mousePressEvent(e);
  pressed_ = true;
  update();
  // Accepted here so that the press does not go on to the bar, which would take it as the start of
  // a drag.
  e->accept();
}

void CaptionButton::mouseReleaseEvent(QMouseEvent* e) {
  if (!pressed_) return ui::View::mouseReleaseEvent(e);
  pressed_ = false;
  update();
  // Letting go outside the button cancels the click: with a width of 46, a release at x = 50 does
  // nothing. The press comes last, after the flag is cleared, because the handler may rebuild the
  // header.
  if (rect().contains(e->position().toPoint())) press();
}

// Qt sends the second press of a fast pair as a double click. Taking it here keeps it from the
// bar, which would toggle maximise; pressed_ stays false, so a fast pair runs the action once.
void CaptionButton::mouseDoubleClickEvent(QMouseEvent* e) { e->accept(); }

void CaptionButton::moveEvent(QMoveEvent* e) {
  // The window was maximised, restored or resized under a resting pointer:
  // the button left it without a leave, so its hover and tooltip go now
  // (the pointer's next move finds what is under it).
  tooltip_->dismiss();
  if (hovered_) {
    hovered_ = false;
    update();
  }
  ui::View::moveEvent(e);
}

void CaptionButton::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    press();
    return;
  }
  ui::View::keyPressEvent(e);
}

// --- bar -------------------------------------------------------------------

WindowHeaderBar::WindowHeaderBar(QWidget* parent) : ui::View(parent) {
  // Must follow the order of the enum, since button() uses the kind's value as the index, and
  // resizeEvent() places the buttons in this order from left to right.
  const CaptionButtonKind kinds[] = {CaptionButtonKind::pin, CaptionButtonKind::minimize, CaptionButtonKind::maximize,
                                     CaptionButtonKind::close};
  for (int i = 0; i < 4; ++i) buttons_[i] = new CaptionButton(kinds[i], this);
  apply(WindowCaptionState{});
}

CaptionButton* WindowHeaderBar::button(CaptionButtonKind kind) const { return buttons_[static_cast<int>(kind)]; }

void WindowHeaderBar::setActions(WindowHeaderActions a) {
  button(CaptionButtonKind::pin)->setOnPressed(std::move(a.pin));
  button(CaptionButtonKind::minimize)->setOnPressed(std::move(a.minimize));
  button(CaptionButtonKind::maximize)->setOnPressed(std::move(a.maximize));
  button(CaptionButtonKind::close)->setOnPressed(std::move(a.close));
}

void WindowHeaderBar::setBlur(std::optional<double> blur) {
  blur_ = blur;
  update();
}

void WindowHeaderBar::dependenciesChanged() {
  // Applies the kept state again: the flags are the same, but the tooltips are read anew in the
  // current language.
  apply(state_);
  ui::View::dependenciesChanged();
}

void WindowHeaderBar::showEvent(QShowEvent* event) {
  // Told of a language switch from now on (the texts are read then).
  ui::Scope<ui::UiLocalizations>::of(this);
  ui::View::showEvent(event);
}

void WindowHeaderBar::apply(const WindowCaptionState& state) {
  state_ = state;
  // A hidden bar skips this; showEvent() makes the same call when the bar appears.
  if (isVisible()) ui::Scope<ui::UiLocalizations>::of(this);
  const AppLocalizations& l = headerTexts(this);
  auto* pin = button(CaptionButtonKind::pin);
  pin->setPinned(state.isPinned);
  pin->setTooltip(state.isPinned ? l.unpinWindow() : l.pinWindow());
  button(CaptionButtonKind::minimize)->setTooltip(l.minimize());
  auto* max = button(CaptionButtonKind::maximize);
  max->setRestore(state.isFullScreen || state.isMaximized);
  // Full screen is tested before maximised, as in the controller's toggleMaximized(), so the
  // tooltip names what the click will do when both flags are set.
  max->setTooltip(state.isFullScreen ? l.exitFullScreen() : state.isMaximized ? l.unmaximize() : l.maximize());
  button(CaptionButtonKind::close)->setTooltip(l.close());
}

void WindowHeaderBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const ui::ColorSchemePtr s = ui::colorScheme(this);
  ui::Color chrome = ui::chromeSurface(*s);
  // Scales the chrome's own opacity: 0.5 halves it, and 1.5 is cut to 1 and leaves it as it was.
  // With no blur set the colour is used unchanged.
  if (blur_) chrome = chrome.withAlpha(chrome.alpha * std::clamp(*blur_, 0.0, 1.0));
  p.fillRect(rect(), chrome.toQColor());
  p.fillRect(QRectF(0, height() - 1, width(), 1), s->outlineVariant.toQColor());
}

void WindowHeaderBar::resizeEvent(QResizeEvent* e) {
  ui::View::resizeEvent(e);
  // Places the buttons from the right edge inwards: in a bar 800 px wide, close starts at 754,
  // maximise at 708, minimise at 662 and pin at 616.
  int x = width();
  for (int i = 3; i >= 0; --i) {
    x -= CaptionButton::kWidth;
    buttons_[i]->setGeometry(x, 0, CaptionButton::kWidth, height());
  }
}

void WindowHeaderBar::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) pressAt_ = e->position();
  e->accept();
}

void WindowHeaderBar::mouseMoveEvent(QMouseEvent* e) {
  // The start of a drag anywhere on the bar moves the window.
  if (!pressAt_ || (e->position() - *pressAt_).manhattanLength() < 2) return;
  // Cleared before the handler runs, so one press starts at most one drag however far the pointer
  // goes on.
  pressAt_.reset();
  if (onDrag_) onDrag_();
}

void WindowHeaderBar::mouseReleaseEvent(QMouseEvent*) { pressAt_.reset(); }

void WindowHeaderBar::mouseDoubleClickEvent(QMouseEvent* e) {
  // Forgets any press, so that a small move during the double click does not also start a drag.
  pressAt_.reset();
  if (e->button() == Qt::LeftButton && onDoubleTap_) onDoubleTap_();
}

// --- header ----------------------------------------------------------------

WindowHeader::WindowHeader(DesktopWindow& window, std::function<void()> onClose, QWidget* parent)
    : WindowHeaderBar(parent), controller_(std::make_unique<WindowCaptionController>(window)) {
  WindowCaptionController* c = controller_.get();
  QPointer<WindowHeader> self(this);
  // The callback can be told of a change without the header being there, hence the guarded
  // pointer; c itself belongs to this header.
  c->notifier().addListener([self, c] {
    if (self) self->apply(c->state());
  }, this);
  // The listener reports later changes; this shows the state the controller already has.
  apply(c->state());
  setActions({[c] { detach(c->togglePin()); }, [c] { detach(c->minimize()); },
              [c] { detach(c->toggleMaximized()); }, std::move(onClose)});
  // Each handler only starts its task and returns, so the mouse event does not wait for the
  // window's answer.
  setOnDrag([c] { detach(c->startDragging()); });
  setOnDoubleTap([c] { detach(c->toggleMaximized()); });
}

// Stops events and running tasks while the header is still whole; the controller's own destructor
// then finds nothing left to do.
WindowHeader::~WindowHeader() { controller_->dispose(); }

// --- layout ----------------------------------------------------------------

WindowHeaderLayout::WindowHeaderLayout(QWidget* header, QWidget* content, QWidget* parent)
    : ui::View(parent), header_(header), content_(content) {
  content_->setParent(this);
  header_->setParent(this);
  // Keeps the header on top of its sibling, whichever was added first.
  header_->raise();
}

void WindowHeaderLayout::resizeEvent(QResizeEvent* e) {
  ui::View::resizeEvent(e);
  // The content's height stops at 0: a layout 20 px high would otherwise give it -12.
  content_->setGeometry(0, WindowHeaderBar::kHeight, width(), std::max(0, height() - WindowHeaderBar::kHeight));
  header_->setGeometry(0, 0, width(), WindowHeaderBar::kHeight);
}

}  // namespace quorvex
