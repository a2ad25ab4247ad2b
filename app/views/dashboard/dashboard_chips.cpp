/*
 * Makes two small dashboard controls: a round-ringed icon button of fixed size and a pill-shaped
 * chip with an optional dot. The button gets a helper that follows its focus and position and,
 * when its direct parent is too small to hold it, draws the focus ring on an overlay in a larger
 * ancestor. The chip measures and paints from the same laid-out text, so its paddings and dot
 * space must agree in both places.
 */
#include "app/views/dashboard/dashboard_kit.h"

#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/focus_moved_by_key.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/views/dashboard/dashboard_kit_util.h"
#include "app/views/dashboard/dashboard_style.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>

#include <cmath>

namespace quorvex::views {

using kit::snapped;
using kit::textScaleAt;

// ---- icon button ----------------------------------------------------------------------------

namespace {

// The ring of a button that stands out of its row, drawn over the ancestor
// that holds it whole.
class RingOverlay : public QWidget {
 public:
  RingOverlay(QWidget* button, QWidget* host) : QWidget(host), button_(button) {
    // The overlay lies over the button, so clicks have to pass through it and it must not take the
    // focus whose ring it draws.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!button_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    ui::AppShape::all(1000).withSide(ui::focusRingSide(*ui::colorScheme(button_))).paint(p, QRectF(rect()));
  }

 private:
  // The overlay is a child of the host, not of the button, so the button can be gone first.
  QPointer<QWidget> button_;
};

// A 32 high button in a 24 high header row is clipped by the row and the
// boxes around it, and so is its focus ring: while the keys hold the
// button, the ring is drawn whole over the nearest ancestor that holds the
// button whole (the card).
class StandOutRing : public QObject {
 public:
  // Being a child of the button, the helper is deleted with it, and the plain pointer back to the
  // button needs no guard while events arrive.
  explicit StandOutRing(QWidget* button) : QObject(button), button_(button) {
    button->installEventFilter(this);
    ui::FocusMovedByKey::instance().addListener([this] { sync(); }, this);
  }
  ~StandOutRing() override {
    // The host owns the overlay, so it would outlive the button unless removed here. If the host
    // went first, the guarded pointer is already null.
    if (overlay_) overlay_->deleteLater();
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::FocusIn:
      case QEvent::FocusOut:
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::ParentChange: sync(); break;
      default: break;
    }
    // Events are only watched; the button must still receive every one of them.
    return false;
  }

 private:
  // Compares boxes in window coordinates, going outwards. For a 32 high button in a 24 high row,
  // the row fails and the first ancestor containing the whole button is taken. If the direct
  // parent already contains it the result is null, as no overlay is needed. The walk ends at the
  // window, beyond which mapTo() has no meaning.
  QWidget* holder() const {
    const QRect box(button_->mapTo(button_->window(), QPoint(0, 0)), button_->size());
    QWidget* parent = button_->parentWidget();
    for (QWidget* a = parent; a; a = a->parentWidget()) {
      if (QRect(a->mapTo(a->window(), QPoint(0, 0)), a->size()).contains(box)) return a == parent ? nullptr : a;
      if (a->isWindow()) break;
    }
    return nullptr;
  }
  void sync() {
    // All three must hold: focused, visible and focus moved by the keyboard. Otherwise an existing
    // overlay is hidden and kept for the next time.
    QWidget* host = button_->hasFocus() && button_->isVisible() && ui::FocusMovedByKey::instance().moved() ? holder()
                                                                                                            : nullptr;
    if (!host) {
      if (overlay_) overlay_->hide();
      return;
    }
    // The button now has another holder, so the old overlay is dropped and a new one is made in
    // the right host.
    if (overlay_ && overlay_->parentWidget() != host) {
      overlay_->hide();
      overlay_->deleteLater();
      overlay_ = nullptr;
    }
    if (!overlay_) overlay_ = new RingOverlay(button_, host);
    overlay_->setGeometry(QRect(button_->mapTo(host, QPoint(0, 0)), button_->size()));
    overlay_->show();
    // Siblings added to the host since the last time would otherwise cover the ring.
    overlay_->raise();
    overlay_->update();
  }
  QWidget* button_;
  QPointer<RingOverlay> overlay_;
};

}  // namespace

QWidget* makeDashboardIconButton(ui::GlyphPtr glyph, const QString& tooltip, std::function<void()> onPressed) {
  auto* icon = new ui::GlyphIcon(std::move(glyph));
  icon->setIconSize(18);
  ui::IconButtonArgs args;
  args.onPressed = std::move(onPressed);
  args.tooltip = tooltip;
  args.iconSize = 18;
  args.padding = ui::ButtonPadding{};
  auto* button = new ui::IconButton(icon, std::move(args));
  button->setFixedSize(32, 32);
  // Not leaked: the button owns it as a child object.
  new StandOutRing(button);
  return button;
}

// ---- chip -----------------------------------------------------------------------------------

DashboardChip::DashboardChip(QString text, DashboardChipTone tone, bool dot, bool large, QWidget* parent)
    : ui::View(parent), text_(std::move(text)), tone_(tone), dot_(dot), large_(large) {
  // The chip is display only, so a press on it reaches whatever lies beneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DashboardChip::set(QString text, DashboardChipTone tone, bool dot) {
  if (text == text_ && tone == tone_ && dot == dot_) return;
  text_ = std::move(text);
  tone_ = tone;
  dot_ = dot;
  updateGeometry();
  update();
}

// Tabular figures share one width, so a chip showing a changing number does not jitter from digit
// to digit.
ui::TextStyle DashboardChip::style() { return ui::toTabular(ui::textStyleOf(this, ui::AppTextStyle::caption1, true)); }

namespace {

struct ChipColors {
  ui::Color fill;
  ui::Color fg;
};

ChipColors chipColors(const ui::ColorScheme& scheme, DashboardChipTone tone) {
  const DashboardColors colors = DashboardColors::of(scheme);
  if (tone == DashboardChipTone::ok) return {colors.successContainer, colors.onSuccessContainer};
  if (tone == DashboardChipTone::warn) return {colors.warningContainer, colors.onWarningContainer};
  return {colors.block, scheme.onSurfaceVariant};
}

}  // namespace

const ui::TextPainter& DashboardChip::laidText() {
  ui::TextStyle s = style();
  s.color = chipColors(*ui::colorScheme(this), tone_).fg;
  // One line as measured: a width rounded down must not wrap it.
  return kept_.laid({ui::TextRun{text_, s}}, 1, textScaleAt(this));
}

// A text 40.3 wide with a dot gives 41 + 20 + 12 = 73 by 24; the large chip without a dot gives 41
// + 24 = 65 by 28. The cast is there because laying the text out updates what the chip keeps.
QSizeF DashboardChip::measure(const ui::BoxConstraints& c) const {
  const ui::TextPainter& t = const_cast<DashboardChip*>(this)->laidText();
  const double pad = large_ ? 12 : 10;
  const double w = std::ceil(t.size().width()) + 2 * pad + (dot_ ? 12 : 0);
  return c.constrain(QSizeF(w, large_ ? 28 : 24));
}

void DashboardChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ChipColors tones = chipColors(*ui::colorScheme(this), tone_);
  const QRectF r(rect());
  const double radius = r.height() / 2;
  p.setPen(Qt::NoPen);
  p.setBrush(tones.fill.toQColor());
  p.drawRoundedRect(r, radius, radius);
  const double pad = large_ ? 12 : 10;
  double x = pad;
  // The dot is 6 wide with 6 of space after it, together the 12 that measure() adds.
  if (dot_) {
    p.setBrush(tones.fg.toQColor());
    p.drawEllipse(QRectF(x, r.height() / 2 - 3, 6, 6));
    x += 12;
  }
  const ui::TextPainter& t = laidText();
  // In a chip narrower than measured, the text is cut off half a padding before the right edge
  // instead of running into the rounded end.
  p.setClipRect(r.adjusted(0, 0, -pad / 2, 0));
  t.paint(&p, QPointF(x, (r.height() - t.size().height()) / 2));
}

}  // namespace quorvex::views
