// The two-axis viewport around a CodeField: it lays the field out at least
// at its own size, keeps the field at its origin (the field paints what
// the offsets show), and keeps one scroll position per axis, attached to
// the embedder's vertical and the view's horizontal ScrollController so
// that scrollbars and code read and move them.
#pragma once

#include "app/common/scheduler.h"
#include "app/ui_toolkit/curves.h"
#include "app/ui_toolkit/lists/scroll_position.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace quorvex::ui {
class AnimationController;
class ScrollController;
}  // namespace quorvex::ui

namespace quorvex {

class CodeField;

class CodeViewport : public QWidget {
 public:
  static constexpr double kWheelStep = 100;  // px per wheel notch

  CodeViewport(ui::ScrollController* vertical, ui::ScrollController* horizontal, QWidget* parent = nullptr);
  ~CodeViewport() override;

  void setField(CodeField* field);
  CodeField* field() const { return field_; }
  // Copied without a relayout: the field's own setter asks for one.
  void setLineWrap(bool lineWrap) { lineWrap_ = lineWrap; }
  bool lineWrap() const { return lineWrap_; }

  ui::ScrollPosition& verticalPosition() { return vertical_; }
  ui::ScrollPosition& horizontalPosition() { return horizontal_; }
  // Lays the field out now when something asked for it.
  void ensureLayout();
  void markNeedsLayout();
  bool needsLayout() const { return needsLayout_; }

  void jumpVertical(double pixels);
  void jumpHorizontal(double pixels);
  // Scrolls vertically over `duration`; `done` runs when the run arrives
  // (not when another run, a jump or the viewport's end stops it).
  void animateVerticalTo(double pixels, Duration duration, ui::CurvePtr curve, std::function<void()> done);
  bool isAnimating() const { return animation_ != nullptr; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void moveTo(ui::ScrollPosition& position, ui::ScrollController* controller, double pixels);
  void stopAnimation();

  ui::ScrollController* verticalController_;
  ui::ScrollController* horizontalController_;
  ui::ScrollPosition vertical_;
  ui::ScrollPosition horizontal_;
  CodeField* field_ = nullptr;
  bool lineWrap_ = false;
  bool needsLayout_ = true;
  bool layingOut_ = false;
  std::unique_ptr<ui::AnimationController> animation_;
};

}  // namespace quorvex
