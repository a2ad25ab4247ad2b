#include "app/ui_toolkit/layout/scale_down_box.h"

#include "app/ui_toolkit/gesture_binding.h"
#include "app/ui_toolkit/layer.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {

namespace {

bool usable(QSizeF s) { return std::isfinite(s.width()) && std::isfinite(s.height()) && s.width() > 0 && s.height() > 0; }

}  // namespace

ScaleDownFit scaleDownFit(QSizeF natural, QSizeF box, bool rightToLeft) {
  ScaleDownFit fit;
  if (!usable(natural) || !std::isfinite(box.width()) || !std::isfinite(box.height())) return fit;
  const double w = std::max(0.0, box.width()), h = std::max(0.0, box.height());
  fit.scale = std::min({1.0, w / natural.width(), h / natural.height()});
  const double shownW = natural.width() * fit.scale, shownH = natural.height() * fit.scale;
  fit.origin = QPointF(rightToLeft ? w - shownW : 0, (h - shownH) / 2);
  return fit;
}

QPointF scaleDownToChild(const ScaleDownFit& fit, QPointF p) {
  if (!(fit.scale > 0)) return p - fit.origin;
  return (p - fit.origin) / fit.scale;
}

ScaleDownBox::ScaleDownBox(QWidget* child, QWidget* parent) : SingleChildView(parent) {
  setMouseTracking(true);
  // Installed after the gesture binding's filter, so asked before it.
  GestureBinding::instance().installEventFilter();
  qApp->installEventFilter(this);
  if (child) setChild(child);
}

QSizeF ScaleDownBox::naturalSize() const {
  QWidget* c = child();
  if (!c) return {};
  const double inf = BoxConstraints::kInfinity;
  // A child that fills whatever it is given tells its own width through
  // its widest intrinsic width.
  double w = measureWidget(c, BoxConstraints{0, inf, 0, inf}).width();
  if (auto* v = dynamic_cast<const View*>(c)) w = std::max(w, v->maxIntrinsicWidth(inf));
  w = std::max(w, static_cast<double>(c->minimumWidth()));
  if (!(w > 0) || !std::isfinite(w)) return {};
  const double h = measureWidget(c, BoxConstraints{w, w, 0, inf}).height();
  // A minimum height set on the child counts as its own.
  return QSizeF(w, std::max(h, static_cast<double>(c->minimumHeight())));
}

QSizeF ScaleDownBox::measure(const BoxConstraints& constraints) const {
  const BoxConstraints c = constraints.sane();
  const QSizeF natural = naturalSize();
  if (!usable(natural)) return c.smallest();
  // As wide as the child or the room, as high as the child at its scale.
  const double w = std::min(natural.width(), c.maxWidth);
  const double s = std::min(1.0, w / natural.width());
  return c.constrain(QSizeF(w, natural.height() * s));
}

void ScaleDownBox::childChanged() {
  // Input lands on the box, which hands it to the widget drawn there.
  if (QWidget* c = child()) c->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  layoutChildren();
}

void ScaleDownBox::layoutChildren() {
  QWidget* c = child();
  if (!c) return;
  const QSizeF natural = naturalSize();
  fit_ = scaleDownFit(natural, size(), layoutDirection() == Qt::RightToLeft);
  const QSize at(static_cast<int>(std::ceil(natural.width())), static_cast<int>(std::ceil(natural.height())));
  // Placed unscaled at the origin; the layer draws it scaled about there.
  const QRect geometry(QPoint(static_cast<int>(std::round(fit_.origin.x())), static_cast<int>(std::round(fit_.origin.y()))),
                       at);
  if (c->geometry() != geometry) c->setGeometry(geometry);
  LayerInfo layer = layerOf(c);
  layer.transform = fit_.scale < 1 ? QTransform::fromScale(fit_.scale, fit_.scale) : QTransform();
  setLayer(c, layer);
  // The fit's origin is kept with the pixel the child actually stands on.
  fit_.origin = QPointF(geometry.topLeft());
}

bool ScaleDownBox::forward(QMouseEvent* event) {
  QWidget* c = child();
  if (!c) return false;
  QWidget* target = pressTarget_;
  const QPointF local = scaleDownToChild(fit_, event->position());
  if (!target) {
    if (!QRectF(QPointF(0, 0), QSizeF(c->size())).contains(local)) return false;
    target = c->childAt(local.toPoint());
    if (!target) target = c;
  }
  const QPointF at = target->mapFrom(c, local);
  QMouseEvent copy(event->type(), at, target->mapToGlobal(at), event->button(), event->buttons(), event->modifiers(),
                   event->pointingDevice());
  copy.setTimestamp(event->timestamp());
  if (event->type() == QEvent::MouseButtonPress) pressTarget_ = target;
  QPointer<QWidget> alive(target);
  QApplication::sendEvent(target, &copy);
  if (event->type() == QEvent::MouseButtonRelease && event->buttons() == Qt::NoButton) pressTarget_ = nullptr;
  event->setAccepted(alive ? copy.isAccepted() : true);
  return true;
}

bool ScaleDownBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched != this) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: return forward(static_cast<QMouseEvent*>(event));
    default: return false;
  }
}

}  // namespace quorvex::ui
