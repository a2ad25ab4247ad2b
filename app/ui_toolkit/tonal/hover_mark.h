// The single soft pill that shows mouse hover in a row of buttons sharing
// one background: it fades in behind the first button entered, glides from
// button to button and fades out where it is when the pointer leaves.
#pragma once

#include "app/ui_toolkit/color.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/view.h"

#include <QPointer>
#include <QRectF>

#include <memory>
#include <optional>

class QEnterEvent;

namespace quorvex::ui {

class HoverSlot;
class Spring;

class HoverMark : public QObject {
 public:
  // `stack` is the widget whose coordinates the mark uses; the springs stop
  // with this object.
  HoverMark(QWidget* stack, QObject* owner);
  ~HoverMark() override;

  void enter(HoverSlot* slot, QWidget* box);
  // Ignored unless `slot` is the current slot.
  void leave(HoverSlot* slot);
  // The rectangle to paint now (records it as the last one).
  std::optional<QRectF> rect();
  bool hidden() const;
  double fade() const;
  double slide() const;
  const Spring& fadeSpring() const { return *fade_; }
  const Spring& slideSpring() const { return *slide_; }
  HoverSlot* currentSlot() const { return slot_; }
  QWidget* stack() const { return stack_; }
  const std::optional<QRectF>& lastRect() const { return last_; }
  // Runs `fn` on every change of either spring while `guard` lives.
  void onMotion(std::function<void()> fn, QObject* guard);

 private:
  std::optional<QRectF> slotRect() const;
  QPointer<QWidget> stack_;
  std::unique_ptr<Spring> slide_, fade_;
  QPointer<HoverSlot> slot_;
  QPointer<QWidget> box_;
  std::optional<QRectF> from_, last_;
};

// Hands the group's mark to the buttons below `host`.
class HoverMarkScope : public Scope<HoverMark*> {
 public:
  HoverMarkScope(QWidget* host, HoverMark* mark);
  // The nearest mark (a dependency), or null.
  static HoverMark* maybeOf(QWidget* context);
};

// Paints the mark; as large as the stack and behind the buttons.
class HoverMarkPainter : public View {
 public:
  HoverMarkPainter(HoverMark* mark, QWidget* parent);
  Color color() const { return color_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void dependenciesChanged() override;

 private:
  QPointer<HoverMark> mark_;
  Color color_;
};

// One button's hover region: mouse pointers only, and only while enabled.
class HoverSlot : public View {
 public:
  HoverSlot(HoverMark* mark, bool enabled, QWidget* child, QWidget* parent = nullptr);
  ~HoverSlot() override;
  void setMark(HoverMark* mark);
  void setSlotEnabled(bool enabled);
  bool slotEnabled() const { return enabled_; }
  HoverMark* mark() const { return mark_; }
  QWidget* child() const { return child_; }
  QSizeF measure(const BoxConstraints& constraints) const override;
  std::optional<qreal> baseline() const override;

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void layoutChildren() override;

 private:
  QPointer<HoverMark> mark_;
  bool enabled_;
  QWidget* child_;
};

}  // namespace quorvex::ui
