// The slider: a gapped track split by a thin upright thumb, stop dots for
// steps and a value bubble above the thumb while it is held. The owner keeps
// the value and rebuilds with what onChanged reports.
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/values/value_geometry.h"
#include "app/ui_toolkit/view.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace quorvex::ui {

class TapGestureRecognizer;
class HorizontalDragGestureRecognizer;
class SliderBubble;

// Paints a slider's track and thumb.
class SliderShape {
 public:
  virtual ~SliderShape() = default;
  virtual void paint(QPainter& painter, QSizeF size, std::optional<int> divisions, bool enabled, bool rtl,
                     double activation, double value) const = 0;
  virtual bool equals(const SliderShape& other) const { return this == &other; }
  // The toolkit's gapped track: 44 high, thumb centre 2 inside the ends.
  virtual bool gapped() const { return false; }
};

class GappedSliderShape : public SliderShape {
 public:
  explicit GappedSliderShape(ColorSchemePtr scheme) : scheme_(std::move(scheme)) {}
  void paint(QPainter& painter, QSizeF size, std::optional<int> divisions, bool enabled, bool rtl, double activation,
             double value) const override;
  bool gapped() const override { return true; }

 private:
  ColorSchemePtr scheme_;
};

class Slider : public View {
 public:
  explicit Slider(QWidget* parent = nullptr);
  ~Slider() override;

  void setValue(double value);
  void setRange(double min, double max);
  void setDivisions(std::optional<int> divisions);
  void setLabel(std::optional<QString> label);
  // None: the gapped track on the current scheme.
  void setShape(std::shared_ptr<const SliderShape> shape);
  // Enabled exactly while given.
  void setOnChanged(std::function<void(double)> onChanged);
  void setOnChangeEnd(std::function<void(double)> onChangeEnd);

  double value() const { return range_.value; }
  const SliderRange& range() const { return range_; }
  bool sliderEnabled() const { return onChanged_ != nullptr; }
  double normalized() const { return sliderNormalized(range_); }
  double activation() const { return activation_.value(); }
  std::optional<double> pendingValue() const { return pending_; }
  double controlHeight() const;
  double inset() const;
  // Thumb centre x now.
  double thumbX() const;
  // The bubble shows only with divisions and a label.
  std::optional<QString> bubbleText() const;
  // The bubble in the slider's coordinates while it shows (before scaling);
  // it lies above the slider, drawn by a layer of the slider's parent.
  std::optional<QRectF> bubbleRect() const;
  // Paints the bubble; `painter` is in the slider's coordinates.
  void paintBubble(QPainter& painter) const;

  // One keyboard or accessibility step (+1 / -1).
  void adjust(int direction);

  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void updateBubble();
  void applyEnabled();
  void start(QPointF global);
  void set(double t);
  void end();
  double tAt(QPointF global) const;

  SliderRange range_;
  std::optional<QString> label_;
  std::shared_ptr<const SliderShape> shape_;
  std::function<void(double)> onChanged_;
  std::function<void(double)> onChangeEnd_;
  AnimationController activation_;
  std::optional<double> pending_;
  TapGestureRecognizer* tap_ = nullptr;
  HorizontalDragGestureRecognizer* drag_ = nullptr;
  QPointer<SliderBubble> bubble_;
};

}  // namespace quorvex::ui
