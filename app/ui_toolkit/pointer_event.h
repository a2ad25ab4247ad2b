// Pointer events of the toolkit's input layer, made from Qt's mouse, touch,
// tablet and wheel events (or directly by tests).
#pragma once

#include "app/ui_toolkit/motion.h"

#include <QPointF>
#include <Qt>

namespace quorvex::ui {

enum class PointerDeviceKind { mouse, touch, stylus, invertedStylus, trackpad, unknown };
enum class PointerEventType { down, move, up, cancel, hover, scroll };

struct PointerEvent {
  int pointer = 1;
  PointerEventType type = PointerEventType::down;
  PointerDeviceKind kind = PointerDeviceKind::mouse;
  QPointF position;  // global logical pixels
  Qt::MouseButtons buttons = Qt::LeftButton;
  Duration timeStamp{0};
  QPointF scrollDelta;
};

// Movement a tap or long press tolerates, and the distance after which a
// drag along one axis (hit slop) or in any direction (pan slop) starts.
struct GestureSettings {
  static constexpr double kTouchSlop = 18.0;
  static constexpr double kPanSlop = 36.0;
  static constexpr double kPrecisePointerHitSlop = 1.0;
  static constexpr double kPrecisePointerPanSlop = 2.0;
  static constexpr Duration kPressTimeout = std::chrono::milliseconds(100);
  static constexpr Duration kLongPressTimeout = std::chrono::milliseconds(500);
  static constexpr double kMinFlingVelocity = 50.0;
  static constexpr double kMaxFlingVelocity = 8000.0;

  static double hitSlop(PointerDeviceKind kind) {
    return kind == PointerDeviceKind::mouse ? kPrecisePointerHitSlop : kTouchSlop;
  }
  static double panSlop(PointerDeviceKind kind) {
    return kind == PointerDeviceKind::mouse ? kPrecisePointerPanSlop : kPanSlop;
  }
};

}  // namespace quorvex::ui
