// Routes pointer events to the recognisers that track them and runs the
// arena. Qt's mouse, touch, tablet and wheel events reach it through one
// application event filter; widgets take part through a GestureDetector.
#pragma once

#include "app/ui_toolkit/gesture_arena.h"
#include "app/ui_toolkit/pointer_event.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class QWidget;
class QEvent;

namespace quorvex::ui {

class GestureRecognizer;

class PointerRouter {
 public:
  void addRoute(int pointer, GestureRecognizer* recognizer);
  void removeRoute(int pointer, GestureRecognizer* recognizer);
  void removeAll(GestureRecognizer* recognizer);
  void route(const PointerEvent& event);

 private:
  std::map<int, std::vector<GestureRecognizer*>> routes_;
};

class GestureBinding : public QObject {
 public:
  static GestureBinding& instance();

  PointerRouter& router() { return router_; }
  GestureArenaManager& arena() { return arena_; }

  // Dispatches one event. For a down event `hitPath` lists the recognisers
  // under the pointer, innermost first; each is offered the pointer.
  void handlePointerEvent(const PointerEvent& event, const std::vector<GestureRecognizer*>& hitPath = {});

  // Converts Qt input for widgets that carry a GestureDetector.
  void installEventFilter();
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  GestureBinding() = default;
  std::vector<GestureRecognizer*> hitPathFor(QWidget* target) const;
  bool dispatchSignal(QWidget* target, const PointerEvent& event);
  void dispatchQt(QWidget* target, const PointerEvent& event);

  PointerRouter router_;
  GestureArenaManager arena_;
  bool installed_ = false;
  const QEvent* lastEvent_ = nullptr;
  qint64 lastStamp_ = -1;
  QPointF lastPos_;
  Qt::MouseButtons lastButtons_;
  QPointer<QWidget> lastTarget_;
  int lastType_ = -1;
  // The pointers pressed now; only these carry moves and ends.
  std::set<int> down_;
};

// Attaches recognisers to a widget: a press on the widget or any of its
// descendants offers the pointer to them (inner detectors first).
class GestureDetector : public QObject {
 public:
  explicit GestureDetector(QWidget* widget);
  ~GestureDetector() override;
  // The detector owns its recognisers; they go with the widget.
  template <typename R, typename... Args>
  R& add(Args&&... args) {
    auto r = std::make_unique<R>(std::forward<Args>(args)...);
    R& ref = *r;
    owned_.push_back(std::move(r));
    recognizers_.push_back(&ref);
    return ref;
  }
  const std::vector<GestureRecognizer*>& recognizers() const { return recognizers_; }
  static GestureDetector* of(const QWidget* widget);

  // Wheel and trackpad scrolls (type scroll, with scrollDelta in pixels).
  // The innermost detector whose handler returns true takes the signal.
  std::function<bool(const PointerEvent&)> onPointerSignal;

 private:
  QPointer<QWidget> widget_;
  std::vector<GestureRecognizer*> recognizers_;
  std::vector<std::unique_ptr<GestureRecognizer>> owned_;
};

}  // namespace quorvex::ui
