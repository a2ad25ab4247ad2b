// Skeletons: softly pulsing rounded placeholders where a value will appear
// once it has loaded. Every skeleton of the app pulses in step (the phase
// comes from the wall clock); with animations disabled they stand still at
// full opacity. Both are left out of accessibility.
#pragma once

#include "app/ui_toolkit/color.h"
#include "app/ui_toolkit/text_style.h"
#include "app/ui_toolkit/ticker.h"
#include "app/ui_toolkit/view.h"

#include <QPainterPath>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace quorvex::ui {

inline constexpr Duration kSkeletonLoop = std::chrono::milliseconds(1600);

// The pulse from a loop phase to an opacity: 1 at the start, 0.5 halfway.
double skeletonPulse(double t);
// (epoch milliseconds mod 1600) / 1600.
double skeletonPhaseAt(qint64 epochMs);

// Milliseconds since the epoch; replaceable so that tests and stills can
// put it on the virtual frame clock (null restores the system clock).
qint64 skeletonWallClockMs();
void setSkeletonWallClock(std::function<qint64()> clock);

class SkeletonPill : public View {
 public:
  SkeletonPill(double width, double height, QWidget* parent = nullptr);
  ~SkeletonPill() override;

  void setExtent(double width, double height);
  double phase() const { return phase_; }
  // The fill's opacity: the pulse, or 1 while animations are disabled.
  double opacity() const;
  bool isPulsing() const { return ticker_.isActive(); }
  Color fill() const { return fill_; }

  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void dependenciesChanged() override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void tick();
  void refresh();
  double phaseAt(Duration frameTime) const;
  QColor paintedColor() const;

  double width_;
  double height_;
  Color fill_;
  bool reduced_ = false;
  // The phase at `anchor_` on the frame clock; it runs on from there.
  double anchorPhase_ = 0;
  Duration anchor_{0};
  double phase_ = 0;
  Ticker ticker_;
  QPainterPath shape_;
  QSizeF shapeSize_;
};

// One line of text yet to come: a box `width` wide and as tall as a line of
// the effective style, holding a pill as high as the font size (scaled by
// the text scale), centred vertically.
class SkeletonText : public View {
 public:
  SkeletonText(double width, std::optional<TextStyle> style = std::nullopt, QWidget* parent = nullptr);

  // The ambient default text style merged with the given one.
  TextStyle effectiveStyle() const;
  double lineHeight() const;
  double pillHeight() const;
  SkeletonPill* pill() const { return pill_; }

  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;
  void dependenciesChanged() override;

 private:
  void placePill();
  double width_;
  std::optional<TextStyle> style_;
  SkeletonPill* pill_;
  // The line height for the style and scale it was last laid out at: a
  // layout measures the placeholder on every pass.
  struct KeptLine {
    TextStyle style;
    double scale = 1;
    double height = 0;
  };
  mutable std::optional<KeptLine> line_;
};

}  // namespace quorvex::ui
