// The behaviour of the dock's pill: springs retargeted by pointer and hover
// events. Press lifts the lens onto the slot under the finger, a slide past
// 18 px makes it follow, a release picks the slot under it (a fling moves
// the choice by one slot at most) and the lens lowers once it has arrived.
// Kept apart from painting so that tests drive it with synthetic pointers.
#pragma once

#include "app/ui_toolkit/glass/liquid_glass_pane.h"
#include "app/ui_toolkit/layout/spring.h"
#include "app/ui_toolkit/navigation/dock_geometry.h"
#include "app/ui_toolkit/pointer_event.h"
#include "app/ui_toolkit/velocity_tracker.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvex::ui {

class DockMotion : public QObject {
 public:
  explicit DockMotion(QObject* parent = nullptr);
  ~DockMotion() override;

  // A rebuild with new parameters (also the first one).
  void configure(int count, int selectedIndex, bool rightToLeft);
  void setPillSize(QSizeF size) { pillSize_ = size; }
  QSizeF pillSize() const { return pillSize_; }
  int count() const { return count_; }
  int selectedIndex() const { return selectedIndex_; }
  // `selectedIndex` clamped to the slots.
  int clampedSelectedIndex() const;
  DockLayout layout() const;

  // Positions are in the pill's coordinates.
  void pointerDown(const PointerEvent& event, QPointF local);
  void pointerMove(const PointerEvent& event, QPointF local);
  void pointerUp(const PointerEvent& event, QPointF local);
  void pointerCancel(const PointerEvent& event, QPointF local);
  void hover(PointerDeviceKind kind, QPointF local);
  void exit();

  // Called on a committed release at another slot than the selected one.
  std::function<void(int)> onSelected;
  // The lens was lifted or lowered (the split of the lens layers flips).
  std::function<void()> onLiftedChanged;
  // A selection click crossing into another slot.
  std::function<void()> onSelectionClick;
  // Any spring moved: repaint.
  std::function<void()> onChanged;

  Spring& lens() { return *lens_; }
  Spring& lift() { return *lift_; }
  Spring& jelly() { return *jelly_; }
  Spring& swell() { return *swell_; }
  Spring& stretch() { return *stretch_; }
  Spring& hoverPos() { return *hover_; }
  Spring& hoverShow() { return *hoverShow_; }
  Spring& glow() { return *glow_; }
  Spring& glowSpread() { return *glowSpread_; }
  Spring& parallax(int index) { return *parallax_.at(static_cast<std::size_t>(index)); }
  std::size_t parallaxCount() const { return parallax_.size(); }
  const LiquidGlassGlow& glowRecord() const { return glowRecord_; }
  bool lifted() const { return lifted_; }
  std::optional<int> activeIndex() const { return activeIndex_; }
  bool sliding() const { return sliding_; }
  bool pressActive() const { return activePointer_.has_value(); }

  // The lens rectangle in the inner box, shifted by the leading inset.
  QRectF lensRectInInner() const;

 private:
  double positionOf(QPointF p) const;
  double lensRest() const;
  void press(QPointF p);
  void slide(QPointF p);
  void end(const PointerEvent& event, QPointF local, bool commit);
  void fling(double velocity);
  void release(bool commit);
  void dropLift();
  void noteLift();
  void wobble();
  void shine();
  void showHover();
  void leanLens();
  void settleSwell(const SpringDescription& spring);
  void leanContent();
  void changed();

  std::unique_ptr<Spring> lens_, lift_, jelly_, swell_, stretch_, hover_, hoverShow_, glow_, glowSpread_;
  std::vector<std::unique_ptr<Spring>> parallax_;
  LiquidGlassGlow glowRecord_;
  QSizeF pillSize_;
  int count_ = 0;
  int selectedIndex_ = 0;
  bool rtl_ = false;
  QPointF lastPointer_;
  bool lifted_ = false;
  std::optional<int> activePointer_;
  std::optional<VelocityTracker> tracker_;
  std::optional<int> activeIndex_;
  double pressStartX_ = 0;
  bool sliding_ = false;
  bool dropPending_ = false;
  std::optional<QPointF> hoverPosition_;
  std::optional<double> hoverAt_;
  bool configured_ = false;
};

}  // namespace quorvex::ui
