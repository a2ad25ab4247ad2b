// AnimatedVisibility: shows and hides chrome (the bottom navigation bar,
// the sidebar) by collapsing it along one axis while it fades and slides
// out. While hidden, and during the hide motion, it takes no pointer input
// or focus. The hidden child stays until the hide motion ends.
#pragma once

#include "app/ui_toolkit/view.h"

#include <QPointer>
#include <QPointF>

#include <memory>

namespace quorvex::ui {

class AnimationController;
class Curve;

struct VisibilityMotion {
  Qt::Orientation axis;       // the axis along which the box collapses
  Qt::Alignment alignment;    // where the child sits in the collapsing box (start/end follow the text direction)
  QPointF startOffset;        // where the slide starts, in fractions of the child's size
  static VisibilityMotion bottomNavigation();
  static VisibilityMotion sidebar();
};

class AnimatedVisibility : public View {
 public:
  static constexpr int kDurationMs = 300;
  AnimatedVisibility(bool shown, VisibilityMotion motion, QWidget* child, QWidget* parent = nullptr);
  static AnimatedVisibility* bottomNavigation(bool shown, QWidget* child, QWidget* parent = nullptr);
  static AnimatedVisibility* sidebar(bool shown, QWidget* child, QWidget* parent = nullptr);
  ~AnimatedVisibility() override;

  bool isShown() const { return shown_; }
  void setShown(bool shown);
  // While shown a new child replaces the presented one at once; while hidden
  // it is taken when the view is next shown.
  // Not on a single-child slot: the presented child, another than the one
  // given while hidden, stays until the hide ends.
  void setChild(QWidget* child);
  // The child on screen (during a hide motion, the last one shown); null
  // when nothing is included.
  QWidget* presentedChild() const { return includeChild_ ? presented_.data() : nullptr; }
  // The eased value: 0 hidden … 1 shown.
  double value() const;
  const AnimationController& controller() const { return *controller_; }

  QSizeF measure(const BoxConstraints& constraints) const override;
  // Where the presented child sits and how opaque it is, as of now.
  QRectF childRect() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void dependenciesChanged() override;

 private:
  void sync();
  void drop();
  VisibilityMotion motion_;
  bool shown_;
  QPointer<QWidget> child_, presented_;
  bool includeChild_ = false;
  std::unique_ptr<AnimationController> controller_;
  std::shared_ptr<const Curve> forward_, reverse_;
};

}  // namespace quorvex::ui
