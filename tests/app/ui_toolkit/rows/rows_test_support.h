// Shared helpers of the row tests: pointer events offered to the recognisers
// under a point, and fixed-height rows.
#pragma once

#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/gesture_binding.h"
#include "app/ui_toolkit/view.h"

#include <QWidget>

#include <vector>

namespace quorvex::ui::rows_test {

inline std::vector<GestureRecognizer*> recognizersUnder(QWidget* root, QPoint local) {
  QWidget* target = root->childAt(local);
  if (!target) target = root;
  std::vector<GestureRecognizer*> path;
  for (QWidget* w = target; w; w = w->parentWidget())
    if (auto* d = GestureDetector::of(w))
      for (GestureRecognizer* r : d->recognizers()) path.push_back(r);
  return path;
}

inline void sendPointer(QWidget* root, QPointF local, PointerEventType type, PointerDeviceKind kind) {
  PointerEvent e;
  e.pointer = 7;
  e.type = type;
  e.kind = kind;
  e.position = root->mapToGlobal(local);
  e.timeStamp = FrameScheduler::instance().clock().now();
  if (type == PointerEventType::up) e.buttons = Qt::NoButton;
  GestureBinding::instance().handlePointerEvent(
      e, type == PointerEventType::down ? recognizersUnder(root, local.toPoint()) : std::vector<GestureRecognizer*>{});
}

// The first descendant of a type (the toolkit's views have no meta objects
// of their own, so findChild cannot tell them apart).
template <class T>
T* descendant(QObject* root) {
  if (!root) return nullptr;
  for (QObject* c : root->children()) {
    if (auto* t = dynamic_cast<T*>(c)) return t;
    if (T* t = descendant<T>(c)) return t;
  }
  return nullptr;
}

// A row of a fixed height that takes any width.
class FixedRow : public View {
 public:
  explicit FixedRow(double height, QWidget* parent = nullptr) : View(parent), height_(height) {}
  QSizeF measure(const BoxConstraints& c) const override { return c.constrain({c.maxWidth, height_}); }

 private:
  double height_;
};

}  // namespace quorvex::ui::rows_test
