// The on/off switch: a pill track and a round thumb that overshoots as it
// slides, stretches while it travels and swells while held. It shows the
// owner's value and only reports requests to change it.
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/color.h"
#include "app/ui_toolkit/view.h"

#include <QString>

#include <functional>

namespace quorvex::ui {

class TapGestureRecognizer;
class LiquidGlass;
class SwitchLensFill;
class HorizontalDragGestureRecognizer;

class Switch : public View {
 public:
  explicit Switch(bool value, QWidget* parent = nullptr);
  ~Switch() override;

  // A new value from the owner.
  void setValue(bool value);
  bool value() const { return value_; }
  // Enabled exactly while given.
  void setOnChanged(std::function<void(bool)> onChanged);
  bool switchEnabled() const { return onChanged_ != nullptr; }
  void setSemanticLabel(const QString& label);
  const QString& semanticLabel() const { return semanticLabel_; }

  // What is shown now.
  double toggle() const { return toggle_.value(); }
  double position() const;
  double press() const;
  bool dragging() const { return dragging_; }
  bool liftPending() const { return liftTimer_ != 0; }
  QRectF trackRect() const;
  QRectF thumbRect() const;
  bool focusHighlight() const { return focusHighlight_; }
  // The glass lens the pressed thumb turns into where glass is on; null or
  // hidden otherwise.
  LiquidGlass* lens() const { return lens_; }
  Color lensFill() const;

  // The activate action (keyboard and accessibility).
  void requestFlip();

  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dependenciesChanged() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Places, styles or hides the lens for the current press.
  void syncLens();
  void applyEnabled();
  void applyDurations();
  void settle();
  void handlePress();
  void liftAcross();
  void flip();
  void handleDragStart();
  void handleDrag(double delta);
  void handleRelease();
  void handleCancel();
  void cancelLift();
  bool onShapes(QPointF local) const;

  bool value_;
  std::function<void(bool)> onChanged_;
  QString semanticLabel_;
  AnimationController toggle_;
  AnimationController pressController_;
  bool linear_ = false;  // position follows the finger
  bool dragging_ = false;
  bool focusHighlight_ = false;
  int liftTimer_ = 0;
  TapGestureRecognizer* tap_ = nullptr;
  HorizontalDragGestureRecognizer* drag_ = nullptr;
  LiquidGlass* lens_ = nullptr;
  SwitchLensFill* lensFill_ = nullptr;
};

}  // namespace quorvex::ui
