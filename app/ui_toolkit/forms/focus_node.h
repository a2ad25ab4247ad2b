// A handle on one field's keyboard focus, for whoever owns the field's
// surroundings: a find bar opened by a key moves focus into its search
// field, a bar hides its hint while the field has focus. The field it is
// given to attaches it to its editor.
#pragma once

#include "app/ui_toolkit/animation_controller.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace quorvex::ui {

class FocusNode : public QObject, public Listenable {
 public:
  FocusNode() = default;
  ~FocusNode() override;
  FocusNode(const FocusNode&) = delete;
  FocusNode& operator=(const FocusNode&) = delete;

  // The widget that takes the focus (null until a field attaches one).
  QWidget* target() const { return target_; }
  void attach(QWidget* target);
  void detach(const QWidget* target);

  bool hasFocus() const;
  // Moves focus into the field; remembered until one is attached.
  void requestFocus();
  // Lets focus go, if it is in the field.
  void unfocus();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> target_;
  bool pendingRequest_ = false;
};

}  // namespace quorvex::ui
