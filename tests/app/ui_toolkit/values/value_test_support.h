// Pointer input for the value-control tests: events at a point of a window,
// offered to the recognisers under it as the binding's hit test would.
#pragma once

#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/gesture_binding.h"

#include <QWidget>

#include <vector>

namespace quorvex::ui::values_test {

inline std::vector<GestureRecognizer*> hitPathAt(QWidget* root, QPoint local) {
  QWidget* target = root->childAt(local);
  if (!target) target = root;
  std::vector<GestureRecognizer*> path;
  for (QWidget* w = target; w; w = w->parentWidget()) {
    if (auto* d = GestureDetector::of(w)) {
      for (GestureRecognizer* r : d->recognizers()) path.push_back(r);
    }
  }
  return path;
}

// Sends one pointer event at `local` (window coordinates of `root`).
inline void pointerAt(QWidget* root, QPointF local, PointerEventType type, int pointer = 1) {
  PointerEvent e;
  e.pointer = pointer;
  e.type = type;
  e.position = root->mapToGlobal(local);
  e.timeStamp = FrameScheduler::instance().clock().now();
  if (type == PointerEventType::up) e.buttons = Qt::NoButton;
  GestureBinding::instance().handlePointerEvent(
      e, type == PointerEventType::down ? hitPathAt(root, local.toPoint()) : std::vector<GestureRecognizer*>{});
}

}  // namespace quorvex::ui::values_test
