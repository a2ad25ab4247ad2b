// LinearProgressIndicator: a thin pill bar that shows a fraction, or two
// pills sweeping across it while no fraction is known. It keeps its sweep
// when the platform disables animations.
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/color.h"
#include "app/ui_toolkit/view.h"

#include <QRectF>
#include <QString>

#include <array>
#include <optional>
#include <vector>

class QPainter;

namespace quorvex::ui {

// A span of the bar as fractions of its width, tail to head.
struct PillSpan {
  double start = 0;
  double end = 0;
  bool operator==(const PillSpan&) const = default;
};

// The rectangle of the pill from fraction `a` to `b` in a bar of `size`,
// mirrored for right-to-left; empty when b - a <= 0.
QRectF pillRect(QSizeF size, double a, double b, Qt::LayoutDirection direction);

// The two sweeping pills at loop phase `t` (0..1 over 1800 ms).
std::array<PillSpan, 2> indeterminateSpans(double t);

// The fraction drawn for `value`: clamped into 0..1, NaN as 0.
double drawnProgress(double value);

// The accessible value: the unclamped value × 100 rounded half away from
// zero, then "%"; empty when indeterminate or not finite.
QString progressValueText(std::optional<double> value);

// What one frame of the bar draws.
struct LinearProgressFrame {
  QRectF track;
  std::vector<QRectF> pills;  // in the moving colour
  Color trackColor;
  Color color;
  bool clipped = false;  // the sweep is clipped to the bar's outline
};

LinearProgressFrame linearProgressFrame(QSizeF size, std::optional<double> value, double loopPhase,
                                        Qt::LayoutDirection direction, Color trackColor, Color color);
void paintLinearProgress(QPainter& painter, const LinearProgressFrame& frame);

class LinearProgressIndicator : public View {
 public:
  explicit LinearProgressIndicator(std::optional<double> value = std::nullopt, QWidget* parent = nullptr);
  ~LinearProgressIndicator() override;

  // Null sweeps. Starting the sweep again resumes where it stopped.
  void setValue(std::optional<double> value);
  std::optional<double> value() const { return value_; }
  // Null: the scheme's secondaryContainer.
  void setTrackColor(std::optional<Color> color);
  void setMinHeight(double height);
  double minHeight() const { return minHeight_; }

  double loopPhase() const { return controller_.value(); }
  bool isSweeping() const { return controller_.isAnimating(); }
  QString valueText() const { return progressValueText(value_); }
  LinearProgressFrame frame() const;

  // The full available width, `minHeight` tall unless more is demanded.
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void dependenciesChanged() override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void readColors();

  std::optional<double> value_;
  std::optional<Color> trackColorInput_;
  double minHeight_ = 4;
  Color trackColor_;
  Color color_;
  AnimationController controller_;
};

}  // namespace quorvex::ui
