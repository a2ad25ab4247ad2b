// Whether focus was last moved with the keyboard: set by Tab, cleared by any
// pointer press. Focus rings show only while it is set.
#pragma once

#include "app/ui_toolkit/animation_controller.h"

#include <QObject>

namespace quorvex::ui {

class FocusMovedByKey : public QObject, public Listenable {
 public:
  // Made on first use; watches the application's input from then on.
  static FocusMovedByKey& instance();
  bool moved() const { return moved_; }
  // Listeners are told only when the flag changes.
  void setMoved(bool moved);

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  FocusMovedByKey();
  bool moved_ = false;
};

}  // namespace quorvex::ui
