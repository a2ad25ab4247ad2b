// The round check box at the end of selectable rows and the small selection
// marks: the badge disc of a selected card, the tick of a chosen row and the
// expand triangle that turns when a section opens.
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/color.h"
#include "app/ui_toolkit/glyphs/glyph.h"
#include "app/ui_toolkit/view.h"

#include <functional>

class QPainter;

namespace quorvex::ui {

class PressRegion;

// Paints the 18-wide mark at progress t (0 unchecked .. 1 checked).
struct CheckPainter {
  double t = 0;
  Color fill, ring, check;
  void paint(QPainter& painter, double w) const;
  bool shouldRepaint(const CheckPainter& old) const {
    return old.t != t || !(old.fill == fill) || !(old.ring == ring) || !(old.check == check);
  }
};

class Checkbox : public View {
 public:
  static constexpr int kBox = 48;
  static constexpr int kRegion = 40;
  static constexpr int kMark = 18;

  // Shows `value` at once; later changes animate.
  explicit Checkbox(bool value, QWidget* parent = nullptr);
  ~Checkbox() override;

  void setValue(bool value);
  bool value() const { return value_; }
  void setOnChanged(std::function<void(bool)> onChanged);
  // Disabled: no taps, no focus, the mark dimmed.
  void setControlEnabled(bool enabled);
  bool controlEnabled() const { return enabled_ && onChanged_ != nullptr; }

  double progress() const { return progress_.value(); }
  PressRegion* region() const { return region_; }
  CheckPainter painter();

  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void layoutChildren() override;

 private:
  void applyEnabled();

  bool value_;
  bool enabled_ = true;
  std::function<void(bool)> onChanged_;
  AnimationController progress_;
  PressRegion* region_;
};

class SelectionBadge : public View {
 public:
  SelectionBadge(double size, GlyphPtr glyph, bool tonal, QWidget* parent = nullptr);
  void setTonal(bool tonal);
  double glyphSize() const { return size_ - 6; }
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double size_;
  GlyphPtr glyph_;
  bool tonal_;
};

// The 24-wide tick in `primary` at the end of a chosen row.
class SelectionCheck : public View {
 public:
  explicit SelectionCheck(QWidget* parent = nullptr);
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class ExpandIcon : public View {
 public:
  static constexpr int kTurnMs = 200;
  explicit ExpandIcon(bool expanded, QWidget* parent = nullptr);
  void setExpanded(bool expanded);
  bool expanded() const { return expanded_; }
  // Turns shown now: 0 collapsed (pointing down) .. 0.5 expanded.
  double turns() const;
  double turnValue() const { return controller_.value(); }
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool expanded_;
  AnimationController controller_;
};

}  // namespace quorvex::ui
