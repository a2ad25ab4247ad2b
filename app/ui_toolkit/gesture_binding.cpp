#include "app/ui_toolkit/gesture_binding.h"

#include "app/ui_toolkit/gesture_recognizers.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTouchEvent>
#include <QWheelEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <unordered_map>

namespace quorvex::ui {
namespace {

constexpr int kMousePointer = 1;
constexpr int kTabletPointer = 2;
constexpr int kTouchPointerBase = 1000;

std::unordered_map<const QWidget*, GestureDetector*>& detectors() {
  static std::unordered_map<const QWidget*, GestureDetector*> map;
  return map;
}

PointerDeviceKind kindOf(const QInputEvent* event) {
  const QInputDevice* device = event->device();
  if (!device) return PointerDeviceKind::mouse;
  switch (device->type()) {
    case QInputDevice::DeviceType::Mouse: return PointerDeviceKind::mouse;
    case QInputDevice::DeviceType::TouchScreen: return PointerDeviceKind::touch;
    case QInputDevice::DeviceType::TouchPad: return PointerDeviceKind::trackpad;
    case QInputDevice::DeviceType::Stylus:
    case QInputDevice::DeviceType::Airbrush:
    case QInputDevice::DeviceType::Puck: {
      const auto* pd = qobject_cast<const QPointingDevice*>(device);
      return pd && pd->pointerType() == QPointingDevice::PointerType::Eraser ? PointerDeviceKind::invertedStylus
                                                                             : PointerDeviceKind::stylus;
    }
    default: return PointerDeviceKind::unknown;
  }
}

Duration stamp(const QInputEvent* e) { return std::chrono::milliseconds(static_cast<qint64>(e->timestamp())); }

}  // namespace

// ---- PointerRouter ----

void PointerRouter::addRoute(int pointer, GestureRecognizer* recognizer) {
  auto& list = routes_[pointer];
  if (std::find(list.begin(), list.end(), recognizer) == list.end()) list.push_back(recognizer);
}

void PointerRouter::removeRoute(int pointer, GestureRecognizer* recognizer) {
  const auto it = routes_.find(pointer);
  if (it == routes_.end()) return;
  auto& list = it->second;
  list.erase(std::remove(list.begin(), list.end(), recognizer), list.end());
  if (list.empty()) routes_.erase(it);
}

void PointerRouter::removeAll(GestureRecognizer* recognizer) {
  for (auto it = routes_.begin(); it != routes_.end();) {
    auto& list = it->second;
    list.erase(std::remove(list.begin(), list.end(), recognizer), list.end());
    it = list.empty() ? routes_.erase(it) : std::next(it);
  }
}

void PointerRouter::route(const PointerEvent& event) {
  const auto it = routes_.find(event.pointer);
  if (it == routes_.end()) return;
  // A handler may add or remove routes (or destroy recognisers): re-check.
  const std::vector<GestureRecognizer*> copy = it->second;
  for (GestureRecognizer* r : copy) {
    const auto now = routes_.find(event.pointer);
    if (now == routes_.end()) return;
    if (std::find(now->second.begin(), now->second.end(), r) == now->second.end()) continue;
    r->handleEvent(event);
  }
}

// ---- GestureBinding ----

GestureBinding& GestureBinding::instance() {
  static GestureBinding* binding = new GestureBinding();
  return *binding;
}

void GestureBinding::handlePointerEvent(const PointerEvent& event, const std::vector<GestureRecognizer*>& hitPath) {
  if (event.type == PointerEventType::down) {
    for (GestureRecognizer* r : hitPath) r->addPointer(event);
    router_.route(event);
    arena_.close(event.pointer);
    return;
  }
  if (event.type == PointerEventType::hover || event.type == PointerEventType::scroll) return;
  router_.route(event);
  if (event.type == PointerEventType::up || event.type == PointerEventType::cancel) arena_.sweep(event.pointer);
}

void GestureBinding::installEventFilter() {
  if (installed_ || !qApp) return;
  installed_ = true;
  qApp->installEventFilter(this);
}

std::vector<GestureRecognizer*> GestureBinding::hitPathFor(QWidget* target) const {
  std::vector<GestureRecognizer*> path;
  for (QWidget* w = target; w; w = w->parentWidget()) {
    const auto it = detectors().find(w);
    if (it == detectors().end()) continue;
    for (GestureRecognizer* r : it->second->recognizers()) path.push_back(r);
  }
  return path;
}

void GestureBinding::dispatchQt(QWidget* target, const PointerEvent& event) {
  const bool isDown = down_.contains(event.pointer);
  if (event.type == PointerEventType::down) {
    if (isDown) {
      // Its release never reached us (the grab went elsewhere): end that
      // press before this one starts, or the pointer stays stuck down.
      PointerEvent cancel = event;
      cancel.type = PointerEventType::cancel;
      handlePointerEvent(cancel);
    }
    down_.insert(event.pointer);
    handlePointerEvent(event, hitPathFor(target));
    return;
  }
  // Hover moves and releases of presses we never saw belong to no gesture.
  if (!isDown) return;
  if (event.type == PointerEventType::up || event.type == PointerEventType::cancel) down_.erase(event.pointer);
  handlePointerEvent(event);
}

bool GestureBinding::dispatchSignal(QWidget* target, const PointerEvent& event) {
  for (QWidget* w = target; w; w = w->parentWidget()) {
    const auto it = detectors().find(w);
    if (it == detectors().end() || !it->second->onPointerSignal) continue;
    if (it->second->onPointerSignal(event)) return true;
  }
  return false;
}

bool GestureBinding::eventFilter(QObject* watched, QEvent* event) {
  QWidget* target = qobject_cast<QWidget*>(watched);
  if (!target) return false;
  const QEvent::Type type = event->type();
  if (type == QEvent::Wheel) {
    // Qt hands an ignored wheel event on to the parent as the same object.
    // The address alone can't tell: the next wheel event is built on the
    // stack where the last one was, so it also has to be the parent's turn.
    const bool handedOn = event == lastEvent_ && lastType_ == static_cast<int>(type) && lastTarget_ &&
                          target == lastTarget_->parentWidget();
    lastTarget_ = target;
    if (handedOn) return false;
    lastEvent_ = event;
    lastType_ = static_cast<int>(type);
    auto* we = static_cast<QWheelEvent*>(event);
    PointerEvent pe;
    pe.type = PointerEventType::scroll;
    pe.kind = kindOf(we);
    pe.pointer = kMousePointer;
    pe.position = we->globalPosition();
    pe.buttons = we->buttons();
    pe.timeStamp = stamp(we);
    // Pixel deltas where the device gives them, else 120ths of a notch as
    // lines of 20 px; Qt's sign is "content moves", ours "view scrolls".
    const QPointF delta = !we->pixelDelta().isNull() ? QPointF(we->pixelDelta())
                                                     : QPointF(we->angleDelta()) / 120.0 * 20.0;
    pe.scrollDelta = -delta;
    if (dispatchSignal(target, pe)) {
      event->accept();
      return true;
    }
    return false;
  }
  const bool relevant = type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
                        type == QEvent::MouseButtonRelease || type == QEvent::TouchBegin ||
                        type == QEvent::TouchUpdate || type == QEvent::TouchEnd || type == QEvent::TouchCancel ||
                        type == QEvent::TabletPress || type == QEvent::TabletMove || type == QEvent::TabletRelease;
  if (!relevant) return false;
  auto* input = static_cast<QInputEvent*>(event);
  // Qt hands an ignored event on to the parent: a touch event as the same
  // object, a mouse or tablet event as a copy at the same place with the same
  // buttons (a tablet copy without its time). See each once, or the parent's
  // copy would press a second time.
  QPointF pos;
  Qt::MouseButtons buttons;
  const auto* single = dynamic_cast<QSinglePointEvent*>(input);
  if (single) {
    pos = single->globalPosition();
    buttons = single->buttons() | single->button();
  }
  const qint64 time = static_cast<qint64>(input->timestamp());
  const bool handedOn = static_cast<int>(type) == lastType_ && pos == lastPos_ && buttons == lastButtons_ &&
                        (single ? lastTarget_ && target == lastTarget_->parentWidget()
                                : event == lastEvent_ && time == lastStamp_);
  // Qt walks the application's filters by index: one installed while this
  // event is being filtered (a popup opened by the press) hands the same
  // event to this filter again.
  const bool again = single && static_cast<int>(type) == lastType_ && event == lastEvent_ && time == lastStamp_ &&
                     target == lastTarget_ && pos == lastPos_;
  lastTarget_ = target;
  if (handedOn || again) return false;
  lastEvent_ = event;
  lastStamp_ = time;
  lastPos_ = pos;
  lastButtons_ = buttons;
  lastType_ = static_cast<int>(type);

  PointerEvent pe;
  pe.kind = kindOf(input);
  pe.timeStamp = stamp(input);
  // A handler may take the widget the event was for away with it (a row
  // rebuilt by its own tap): Qt must not deliver the event on to it then.
  const QPointer<QWidget> receiver(target);
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
      auto* me = static_cast<QMouseEvent*>(event);
      // Touch and stylus input that nobody took comes again as mouse events;
      // it is handled as touch or tablet input already.
      if (me->source() != Qt::MouseEventNotSynthesized &&
          (pe.kind == PointerDeviceKind::touch || pe.kind == PointerDeviceKind::stylus ||
           pe.kind == PointerDeviceKind::invertedStylus)) {
        return false;
      }
      pe.pointer = kMousePointer;
      pe.position = me->globalPosition();
      pe.buttons = type == QEvent::MouseButtonRelease ? me->button() : me->buttons();
      if (type == QEvent::MouseButtonPress) {
        pe.buttons = me->buttons();
        if (me->buttons() & ~me->button()) return false;  // a second button during a press
      }
      pe.type = type == QEvent::MouseButtonPress ? PointerEventType::down
                : type == QEvent::MouseMove      ? PointerEventType::move
                                                 : PointerEventType::up;
      if (type == QEvent::MouseButtonRelease && me->buttons() != Qt::NoButton) return false;
      dispatchQt(target, pe);
      break;
    }
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease: {
      auto* te = static_cast<QTabletEvent*>(event);
      pe.pointer = kTabletPointer;
      pe.position = te->globalPosition();
      pe.buttons = te->buttons() | te->button();
      pe.type = type == QEvent::TabletPress  ? PointerEventType::down
                : type == QEvent::TabletMove ? PointerEventType::move
                                             : PointerEventType::up;
      dispatchQt(target, pe);
      break;
    }
    default: {
      auto* te = static_cast<QTouchEvent*>(event);
      pe.kind = PointerDeviceKind::touch;
      if (type == QEvent::TouchBegin && !hitPathFor(target).empty()) {
        // Take the touch sequence: Qt only sends the rest of it to a widget
        // that accepted its beginning, and no mouse events are made from it.
        for (const QEventPoint& p : te->points()) {
          PointerEvent tp = pe;
          tp.pointer = kTouchPointerBase + p.id();
          tp.position = p.globalPosition();
          tp.buttons = Qt::LeftButton;
          tp.type = PointerEventType::down;
          dispatchQt(target, tp);
        }
        event->accept();
        return true;
      }
      for (const QEventPoint& p : te->points()) {
        PointerEvent tp = pe;
        tp.pointer = kTouchPointerBase + p.id();
        tp.position = p.globalPosition();
        tp.buttons = Qt::LeftButton;
        if (type == QEvent::TouchCancel) tp.type = PointerEventType::cancel;
        else if (p.state() == QEventPoint::Pressed) tp.type = PointerEventType::down;
        else if (p.state() == QEventPoint::Released) tp.type = PointerEventType::up;
        else if (p.state() == QEventPoint::Updated) tp.type = PointerEventType::move;
        else continue;
        dispatchQt(target, tp);
      }
      break;
    }
  }
  return receiver.isNull();
}

// ---- GestureDetector ----

GestureDetector::GestureDetector(QWidget* widget) : QObject(widget), widget_(widget) {
  detectors()[widget] = this;
  GestureBinding::instance().installEventFilter();
}

GestureDetector::~GestureDetector() {
  // The map key is the widget's address; drop it before that can be reused.
  for (auto it = detectors().begin(); it != detectors().end(); ++it) {
    if (it->second == this) {
      detectors().erase(it);
      break;
    }
  }
}

GestureDetector* GestureDetector::of(const QWidget* widget) {
  const auto it = detectors().find(widget);
  return it == detectors().end() ? nullptr : it->second;
}

}  // namespace quorvex::ui
