// Press sparkles: a soft ring of the ink colour that grows from the pressed
// point past the surface's corners while noise glitters in it, for 617 ms.
// Drawn by a fragment shader built into the program where an OpenGL context
// can be made (decided once per process), else by a CPU painter of the same
// ring and a cheap noise.
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/color.h"

#include <QPointF>
#include <QRectF>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QImage;
class QPainter;

namespace quorvex::ui {

inline constexpr Duration kSparkleDuration = std::chrono::milliseconds(617);

// The three runs of a sparkle at progress t.
double sparkleRingAlpha(double t);
double sparkleGlitterAlpha(double t);
double sparkleRadiusScale(double t);

// The 28 shader uniforms of a sparkle over a w × h surface. `origin` is the
// pressed point relative to the surface (none: the middle).
std::array<float, 28> sparkleUniforms(QSizeF size, std::optional<QPointF> origin, double t, double seed, Color color);

enum class SparkleRenderer { gpu, cpu };
// Chosen on first use: the shader when a context can be made and the
// built-in shader compiles, else the CPU painter.
SparkleRenderer sparkleRenderer();
// Renders one sparkle of `uniforms` through the shader into a w × h image;
// a null image when the shader is not available.
QImage renderSparkleOnGpu(QSize size, const std::array<float, 28>& uniforms);
// The same picture drawn on the CPU.
void paintSparkleOnCpu(QPainter& painter, QSizeF size, const std::array<float, 28>& uniforms);

class PressSparkles : public Listenable {
 public:
  using DurationFn = std::function<Duration(Duration)>;
  PressSparkles();
  ~PressSparkles();
  PressSparkles(const PressSparkles&) = delete;
  PressSparkles& operator=(const PressSparkles&) = delete;

  // Starts a sparkle from `origin` (node coordinates; none: the middle) on
  // frames of `owner`; `duration` maps the 617 ms run (reduced motion).
  void start(std::optional<QPointF> origin, const DurationFn& duration, QObject* owner);
  // Paints every live sparkle into `rect` (canvas coordinates); `offset` is
  // where the node's origin lies on the canvas.
  void paint(QPainter& painter, const QRectF& rect, QPointF offset, Color color) const;
  bool isEmpty() const { return sparkles_.empty(); }
  std::size_t count() const { return sparkles_.size(); }
  // Drops every live sparkle.
  void clear();
  // Seeds and progress of the live sparkles, in order.
  std::vector<std::pair<double, double>> live() const;

 private:
  struct Sparkle;
  void remove(Sparkle* sparkle);
  std::vector<std::unique_ptr<Sparkle>> sparkles_;
};

}  // namespace quorvex::ui
