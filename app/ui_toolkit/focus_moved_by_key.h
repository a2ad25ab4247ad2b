// Whether focus is being moved with the keyboard: set by Tab, the select
// keys and arrows (unless they move a text caret), cleared by any pointer
// press. Focus rings show only while it is set. It watches input while at
// least one RemoteFocusAdapter lives (the application root places one).
#pragma once

#include "app/ui_toolkit/animation_controller.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <vector>

class QKeyEvent;
class QWidget;

namespace quorvex::ui {

class FocusMovedByKey : public QObject, public Listenable {
 public:
  static FocusMovedByKey& instance();
  bool moved() const { return moved_; }
  // Listeners are told only when the flag changes.
  void setMoved(bool moved);
  int attachments() const { return attachments_; }

  void attach();
  // The last detach stops watching and clears the flag without telling.
  void detach();

  // Never takes the key.
  bool handleKey(const QKeyEvent& event);
  void handlePointerDown() { setMoved(false); }

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  FocusMovedByKey() = default;
  bool moved_ = false;
  int attachments_ = 0;
};

// Whether the arrows move a text caret: the focused widget is an editable
// text or lies inside one.
bool arrowsMoveCaret(const QWidget* focus);

// While focus is moved with the keys, a focus that falls to nothing (its
// control deleted, or rebuilt with its page: a removed card, a page built
// again in a new language) lands, after the frame, on the control of the
// nearest surviving ancestor that stands closest to where the lost one was,
// and can be clicked there. A pointer user's focus is left alone.
class FocusKeeper : public QObject {
 public:
  explicit FocusKeeper(QObject* parent = nullptr);
  ~FocusKeeper() override;

  // The traversable control under `ancestor` closest to `at` (in
  // `ancestor`'s window), not covered by anything drawn over it unless
  // `covered` is allowed (a page still leaving over it).
  static QWidget* nearestStop(QWidget* ancestor, QPoint at, bool covered = false);

 private:
  struct Spot {
    std::vector<QPointer<QWidget>> chain;  // a focused control's ancestors, inner first
    QPointer<QWidget> window;
    QPoint at;  // the control's centre in its window, when it was last seen
  };
  void changed(QWidget* old, QWidget* now);
  void restore();
  Spot current_, previous_;
  bool pending_ = false;
};

// Where a control with the keys stood: the control, its ancestors and its
// centre in the window. What takes the keys back is the control while it
// can, else the traversable control nearest that centre under its nearest
// ancestor still shown (its counterpart when a layout was built anew).
class FocusSpot {
 public:
  static FocusSpot of(QWidget* control);
  QWidget* control() const { return control_; }
  QWidget* target(bool covered = false) const;
  bool empty() const { return !window_; }

 private:
  QPointer<QWidget> control_;
  std::vector<QPointer<QWidget>> chain_;  // inner first
  QPointer<QWidget> window_;
  QPoint at_;
};

// Keeps FocusMovedByKey watching while it lives, and tells the widgets
// below `host` whether the remote-control (directional key) mode is on.
class RemoteFocusAdapter : public QObject {
 public:
  RemoteFocusAdapter(QWidget* host, bool enabled);
  ~RemoteFocusAdapter() override;
  bool enabled() const { return enabled_; }

  // The nearest adapter's flag (a dependency); false without one.
  static bool isEnabledOf(QWidget* context);

 private:
  bool enabled_;
};

}  // namespace quorvex::ui
