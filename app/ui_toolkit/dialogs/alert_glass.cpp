/*
 * Finds the dialog's card in the widget tree and paints a glass pane with a rim line at its place.
 * The rectangle is looked up on each paint, so nothing about the card is stored between layouts
 * except the last painted rectangle. The setters store a changed value and ask for a repaint.
 */
#include "app/ui_toolkit/dialogs/alert_glass.h"

#include "app/ui_toolkit/surface.h"

#include <QPainter>

namespace quorvex::ui {

Surface* surfaceIn(QWidget* root) {
  if (!root) return nullptr;
  if (auto* s = dynamic_cast<Surface*>(root)) return s;
  for (QObject* o : root->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    // Child windows are skipped, so a popup's surface is not taken for the card.
    if (!w || w->isWindow()) continue;
    if (Surface* s = surfaceIn(w)) return s;
  }
  return nullptr;
}

QRectF surfaceRectIn(const QWidget* box) {
  if (!box) return {};
  const Surface* card = surfaceIn(const_cast<QWidget*>(box));
  if (!card || card == box) return QRectF(box->rect());
  // Paint transforms (the press swell) are not widget geometry: the card's
  // rect is mapped through its ancestors' positions only, and the press
  // effect adds its own transform when it asks.
  const QPoint at = card->mapTo(box, QPoint(0, 0));
  return QRectF(QPointF(at), QSizeF(card->size()));
}

AlertGlass::AlertGlass(LiquidGlassStyle style, LiquidGlassRim rim, std::vector<BoxShadow> shadows, QWidget* parent)
    : SingleChildView(parent), style_(std::move(style)), rim_(rim), shadows_(std::move(shadows)), pane_([this] { update(); }) {}

AlertGlass::~AlertGlass() { pane_.dispose(); }

void AlertGlass::changed() {
  ++repaints_;
  update();
}

void AlertGlass::setGlassStyle(const LiquidGlassStyle& style) {
  if (style_ == style) return;
  style_ = style;
  changed();
}

void AlertGlass::setRim(const LiquidGlassRim& rim) {
  if (rim_ == rim) return;
  rim_ = rim;
  changed();
}

void AlertGlass::setShadows(std::vector<BoxShadow> shadows) {
  if (shadows_ == shadows) return;
  shadows_ = std::move(shadows);
  changed();
}

void AlertGlass::paintEvent(QPaintEvent*) {
  // With no card below, the pane is cleared and the last rectangle forgotten, so paintedPane()
  // reports none.
  if (!surfaceIn(child())) {
    pane_.clear();
    painted_.reset();
    return;
  }
  const QRectF r = surfaceRectIn(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  LiquidGlassPaneOptions options;
  // The held area is the card grown by 7 on all sides: 300 by 200 becomes 314 by 214.
  options.hold = r.adjusted(-7, -7, 7, 7);
  options.steadyFrost = true;
  options.rim = rim_;
  options.shadows = shadows_;
  pane_.paint(p, r, LiquidGlassCorners::circular(kAlertRadius), style_, options);
  rim_.paintLine(p, r, kAlertRadius);
  painted_ = r;
}

}  // namespace quorvex::ui
