/*
 * Runs the sparkles of a pressed surface and draws them. start() adds a sparkle with a random seed
 * and its own controller; the controller's ticks notify the listeners so that they can repaint
 * through paint(), and its completion takes the sparkle out through remove(). paint() turns
 * progress, seed and colour into 28 floats with sparkleUniforms() and hands them to
 * renderSparkleOnGpu() or paintSparkleOnCpu(), as sparkleRenderer() decided once for the process.
 * Both renderers and the pixel scaling in paint() depend on the order of that array, so a change
 * to it has to be made in all of them and in the shader.
 */
#include "app/ui_toolkit/press_sparkles.h"

#include "app/ui_toolkit/gl_driver_keep.h"
#include "app/ui_toolkit/gpu_context.h"

#include "app/ui_toolkit/curves.h"

#include <QFile>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QPainter>
#include <QRadialGradient>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace quorvex::ui {
namespace {

constexpr const char* kSparkleShaderPath = ":/packages/ormell_ui/shaders/ink_sparkle.frag";

// Takes corners in pixels with y pointing down and maps them to clip space: in a 100 x 40 target,
// (0, 0) becomes (-1, 1) and (100, 40) becomes (1, -1). vPos carries the unscaled pixel position
// on to the fragment shader.
constexpr const char* kSparkleVertex = R"(
attribute vec2 aPos;
uniform vec2 uSize;
varying vec2 vPos;
void main() {
  vPos = aPos;
  gl_Position = vec4(aPos.x / uSize.x * 2.0 - 1.0, 1.0 - aPos.y / uSize.y * 2.0, 0.0, 1.0);
}
)";

// The shader and its context, made once on the UI thread.
struct SparkleGpu {
  std::unique_ptr<QOpenGLContext> context;
  std::unique_ptr<QOffscreenSurface> surface;
  std::unique_ptr<QOpenGLShaderProgram> program;
  // Set once the program has linked; every early return in sparkleGpu() leaves it false, which
  // selects the CPU painter.
  bool ready = false;
};

// The built-in shader source; a failure is reported once and not retried.
const QByteArray& sparkleShaderSource() {
  static const QByteArray source = [] {
    QFile file(QString::fromLatin1(kSparkleShaderPath));
    if (!file.open(QIODevice::ReadOnly)) {
      qWarning("press sparkles: the built-in shader %s cannot be read: %s", kSparkleShaderPath,
               qPrintable(file.errorString()));
      return QByteArray();
    }
    return file.readAll();
  }();
  return source;
}

SparkleGpu& sparkleGpu() {
  // Kept to the very end: a GL context must not outlive the application's
  // platform connection in a static destructor.
  static SparkleGpu& gpu = *[] {
    noteGpuContextAsked();
    auto* made = new SparkleGpu();
    SparkleGpu& g = *made;
    const QByteArray& source = sparkleShaderSource();
    if (source.isEmpty()) return made;
    g.context = std::make_unique<QOpenGLContext>();
    if (!g.context->create()) return made;
    keepGlDriverMapped();
    g.surface = std::make_unique<QOffscreenSurface>();
    g.surface->setFormat(g.context->format());
    g.surface->create();
    // Compiling and linking need a current context, so this has to come before the program is
    // made.
    if (!g.surface->isValid() || !g.context->makeCurrent(g.surface.get())) return made;
    g.program = std::make_unique<QOpenGLShaderProgram>();
    QByteArray fragment = source;
    if (g.context->isOpenGLES()) fragment.prepend("#define GL_ES 1\n");
    if (!g.program->addShaderFromSourceCode(QOpenGLShader::Vertex, kSparkleVertex) ||
        !g.program->addShaderFromSourceCode(QOpenGLShader::Fragment, fragment) || !g.program->link()) {
      qWarning("press sparkles: the built-in shader does not compile: %s", qPrintable(g.program->log()));
      g.context->doneCurrent();
      return made;
    }
    g.context->doneCurrent();
    g.ready = true;
    return made;
  }();
  return gpu;
}

// A trapezoid over t: it rises to 1 at upEnd, holds until holdEnd and falls to 0 at downEnd. With
// 0.13, 0.40 and 1.0, t = 0.065 gives 0.5 and t = 0.70 gives 1 - 0.30 / 0.60 = 0.5. The order of
// the checks keeps both divisors above zero, even when two bounds are equal.
double sparkleSegments(double t, double upEnd, double holdEnd, double downEnd) {
  if (t <= 0) return 0;
  if (t < upEnd) return t / upEnd;
  if (t < holdEnd) return 1;
  if (t >= downEnd) return 0;
  return 1 - (t - holdEnd) / (downEnd - holdEnd);
}

// The fraction of a strongly scaled sine, from 0 to 1. Equal input gives equal output, so the
// glitter needs no stored dots.
double sparkleHash(double x) {
  const double s = std::sin(x * 12.9898) * 43758.5453;
  return s - std::floor(s);
}

}  // namespace

double sparkleRingAlpha(double t) { return sparkleSegments(std::clamp(t, 0.0, 1.0), 0.13, 0.40, 1.0); }

double sparkleGlitterAlpha(double t) {
  return sparkleSegments(std::clamp(t, 0.0, 1.0), 13.0 / 90.0, 40.0 / 90.0, 1.0);
}

// Reaches full size at three quarters of the run, about 463 of 617 ms, and stays there while the
// alphas go on fading.
double sparkleRadiusScale(double t) {
  t = std::clamp(t, 0.0, 1.0);
  if (t >= 0.75) return 1;
  return Curves::fastOutSlowIn()->transform(t / 0.75);
}

// Needs a width and height above zero, since it divides by both; paint() returns early otherwise.
std::array<float, 28> sparkleUniforms(QSizeF size, std::optional<QPointF> origin, double t, double seed, Color color) {
  const double w = size.width(), h = size.height();
  const double r = sparkleRadiusScale(t);
  const QPointF middle(w / 2, h / 2);
  QPointF centre = middle;
  if (origin) {
    // The centre glides from the pressed point to the middle and arrives when the radius scale
    // reaches 0.5. On a 100 x 40 surface pressed at (10, 10), r = 0.25 gives k = 0.5 and a centre
    // of (30, 15).
    const double k = std::min(2 * r, 1.0);
    centre = *origin + (middle - *origin) * k;
  }
  // The seed sets sparkles apart, and r moves the noise along by at most 1. As r is 1 from t =
  // 0.75 on, the pattern then stands still and just fades.
  const double phase = seed + r;
  constexpr double pi = std::numbers::pi;
  const double a1 = 1.7 * pi + phase * pi / 128, a2 = 2 * pi - phase * pi / 128, a3 = 2.75 * pi + phase * pi / 128;
  // The CPU painter reads entries 0 to 5, 7 to 10 and 15. Entry 10 is the full radius, 2.3 times
  // half the diagonal: a 30 x 40 surface gives 25 * 2.3 = 57.5.
  const double v[28] = {color.red,
                        color.green,
                        color.blue,
                        color.alpha,
                        sparkleRingAlpha(t),
                        sparkleGlitterAlpha(t),
                        1.0,
                        r,
                        centre.x(),
                        centre.y(),
                        std::sqrt(w * w + h * h) / 2 * 2.3,
                        1 / w,
                        1 / h,
                        2.1 / w,
                        2.1 / h,
                        phase / 1000,
                        0.75 + 0.01 * phase * std::cos(0.825),
                        0.75 + 0.01 * phase * std::sin(0.825),
                        0.3 - 0.0066 * phase * std::cos(0.675),
                        0.3 - 0.0066 * phase * std::sin(0.675),
                        1.5 - 0.0066 * phase * std::cos(0.525),
                        1.5 - 0.0066 * phase * std::sin(0.525),
                        std::cos(a1),
                        std::sin(a1),
                        std::cos(a2),
                        std::sin(a2),
                        std::cos(a3),
                        std::sin(a3)};
  std::array<float, 28> out{};
  for (int i = 0; i < 28; ++i) out[static_cast<std::size_t>(i)] = static_cast<float>(v[i]);
  return out;
}

SparkleRenderer sparkleRenderer() {
  static const SparkleRenderer renderer = sparkleGpu().ready ? SparkleRenderer::gpu : SparkleRenderer::cpu;
  return renderer;
}

QImage renderSparkleOnGpu(QSize size, const std::array<float, 28>& u) {
  SparkleGpu& g = sparkleGpu();
  if (!g.ready || size.isEmpty()) return {};
  if (!g.context->makeCurrent(g.surface.get())) return {};
  QImage image;
  {
    // The inner block ends the framebuffer's life while the context is still current, so its GL
    // objects are freed before doneCurrent().
    QOpenGLFramebufferObject fbo(size);
    if (fbo.isValid() && fbo.bind()) {
      QOpenGLFunctions* f = g.context->functions();
      f->glViewport(0, 0, size.width(), size.height());
      f->glClearColor(0, 0, 0, 0);
      f->glClear(GL_COLOR_BUFFER_BIT);
      f->glDisable(GL_BLEND);
      g.program->bind();
      g.program->setUniformValue("uSize", QVector2D(static_cast<float>(size.width()), static_cast<float>(size.height())));
      g.program->setUniformValueArray("u", u.data(), 28, 1);
      const GLfloat w = static_cast<GLfloat>(size.width()), h = static_cast<GLfloat>(size.height());
      const GLfloat quad[] = {0, 0, w, 0, 0, h, w, h};
      const int loc = g.program->attributeLocation("aPos");
      g.program->enableAttributeArray(loc);
      // Passes a pointer to quad, not a copy, so quad has to stay in scope until glDrawArrays()
      // has run.
      g.program->setAttributeArray(loc, GL_FLOAT, quad, 2);
      f->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
      g.program->disableAttributeArray(loc);
      g.program->release();
      fbo.release();
      // GL rows start at the bottom, hence the flip to the top-first order of QImage.
      image = fbo.toImage(true);
    }
  }
  g.context->doneCurrent();
  return image;
}

void paintSparkleOnCpu(QPainter& painter, QSizeF size, const std::array<float, 28>& u) {
  const double radius = u[7] * u[10];
  if (radius <= 0 || size.isEmpty()) return;
  const QPointF centre(u[8], u[9]);
  const double feather = std::max(u[10] * 0.12, 1.0);
  QColor base;
  base.setRgbF(u[0], u[1], u[2], 1.0f);
  auto at = [&base](double alpha) {
    QColor c = base;
    c.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return c;
  };
  const double ring = u[3] * u[4];
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const double outer = radius + feather;
  QRadialGradient g(centre, outer);
  // Gradient stops are fractions of outer. With a full radius of 57.5 the feather is 6.9; at
  // radius 50, outer is 56.9, inner 43.1 / 56.9 = 0.76 and rim 0.88. While the radius is below the
  // feather, inner clamps to 0 and sets the first stop again with the same colour.
  const double inner = std::clamp((radius - feather) / outer, 0.0, 1.0);
  const double rim = std::clamp(radius / outer, 0.0, 1.0);
  g.setColorAt(0, at(ring * 0.75));
  g.setColorAt(inner, at(ring * 0.75));
  g.setColorAt(rim, at(ring * std::min(1.0, 0.75 * 0.5 + 0.5)));
  g.setColorAt(1, at(0));
  painter.setBrush(g);
  painter.drawRect(QRectF(QPointF(0, 0), size));
  // Glitter: a few dots placed by a hash of the noise phase.
  const double glitter = u[3] * u[5];
  if (glitter > 0) {
    const double phase = u[15] * 1000.0;
    const int dots = std::clamp(static_cast<int>(radius * radius / 180.0), 6, 160);
    for (int k = 0; k < dots; ++k) {
      const double a = sparkleHash(phase + k * 1.618) * 2 * std::numbers::pi;
      // The square root spreads the dots evenly over the disc; without it they would crowd around
      // the centre.
      const double d = std::sqrt(sparkleHash(phase * 0.5 + k * 2.414)) * radius;
      const double twinkle = sparkleHash(std::floor(phase * 40) + k * 0.73);
      if (twinkle < 0.5) continue;
      const QPointF p = centre + QPointF(std::cos(a) * d, std::sin(a) * d);
      painter.setBrush(at(glitter * twinkle));
      painter.drawEllipse(p, 1.2, 1.2);
    }
  }
  painter.restore();
}

// ---- PressSparkles ----

struct PressSparkles::Sparkle {
  std::optional<QPointF> origin;
  double seed;
  AnimationController controller;
};

namespace {

// One generator for every surface, seeded once: a table makes a sparkle
// source per row, and a random device opened per row cost more than the row.
double nextSparkleSeed() {
  static thread_local std::mt19937 random(std::random_device{}());
  return std::uniform_real_distribution<double>(0.0, 1.0)(random) * 1000.0;
}

}  // namespace

PressSparkles::PressSparkles() = default;

// Defined here because the header declares Sparkle without its body, and deleting it through
// unique_ptr needs the complete type.
PressSparkles::~PressSparkles() { sparkles_.clear(); }

void PressSparkles::start(std::optional<QPointF> origin, const DurationFn& duration, QObject* owner) {
  sparkleShaderSource();  // reads the built-in shader once
  const double seed = nextSparkleSeed();
  const Duration d = duration ? duration(kSparkleDuration) : kSparkleDuration;
  std::unique_ptr<Sparkle> sparkle(new Sparkle{origin, seed, AnimationController(owner, {.duration = d})});
  // The status listener keeps this address. The vector may grow and move its pointers, but the
  // sparkle itself stays where it is.
  Sparkle* raw = sparkle.get();
  raw->controller.addListener([this] { notifyListeners(); }, owner);
  raw->controller.addStatusListener(
      [this, raw](AnimationStatus s) {
        if (s == AnimationStatus::completed) remove(raw);
      },
      owner);
  sparkles_.push_back(std::move(sparkle));
  notifyListeners();
  // Started last, so that the sparkle is in the list and its listeners are attached before the run
  // can complete and call remove().
  raw->controller.forward(0.0);
}

void PressSparkles::remove(Sparkle* sparkle) {
  const auto it = std::find_if(sparkles_.begin(), sparkles_.end(), [sparkle](const auto& s) { return s.get() == sparkle; });
  if (it == sparkles_.end()) return;
  // Its controller is the one calling: free it after the call returns.
  std::unique_ptr<Sparkle> gone = std::move(*it);
  sparkles_.erase(it);
  notifyListeners();
  FrameScheduler::instance().scheduleMicrotask([g = std::shared_ptr<Sparkle>(std::move(gone))] {});
}

// Frees the controllers at once, unlike remove(), so it must not run from inside a sparkle's own
// controller callback.
void PressSparkles::clear() {
  if (sparkles_.empty()) return;
  sparkles_.clear();
  notifyListeners();
}

std::vector<std::pair<double, double>> PressSparkles::live() const {
  std::vector<std::pair<double, double>> out;
  for (const auto& s : sparkles_) out.emplace_back(s->seed, s->controller.value());
  return out;
}

void PressSparkles::paint(QPainter& painter, const QRectF& rect, QPointF offset, Color color) const {
  if (sparkles_.empty() || !(rect.width() > 0) || !(rect.height() > 0)) return;
  const bool gpu = sparkleRenderer() == SparkleRenderer::gpu;
  painter.save();
  painter.translate(rect.topLeft());
  // Turns node coordinates into rect coordinates: with an offset of (0, 0) and the rect at (8, 4),
  // an origin of (20, 10) becomes (12, 6).
  const QPointF shift = offset - rect.topLeft();
  for (const auto& s : sparkles_) {
    const std::optional<QPointF> origin = s->origin ? std::optional<QPointF>(*s->origin + shift) : std::nullopt;
    const auto u = sparkleUniforms(rect.size(), origin, s->controller.value(), s->seed, color);
    if (gpu) {
      const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
      const QSize px(static_cast<int>(std::ceil(rect.width() * dpr)), static_cast<int>(std::ceil(rect.height() * dpr)));
      // The shader works in device pixels.
      auto du = u;
      // The centre and full radius are lengths and grow with the ratio; entries 11 to 14 are
      // divided by a length and shrink. The other entries hold no length and stay as they are.
      du[8] *= static_cast<float>(dpr);
      du[9] *= static_cast<float>(dpr);
      du[10] *= static_cast<float>(dpr);
      du[11] /= static_cast<float>(dpr);
      du[12] /= static_cast<float>(dpr);
      du[13] /= static_cast<float>(dpr);
      du[14] /= static_cast<float>(dpr);
      QImage image = renderSparkleOnGpu(px, du);
      if (!image.isNull()) {
        image.setDevicePixelRatio(dpr);
        painter.drawImage(QPointF(0, 0), image);
      }
    } else {
      paintSparkleOnCpu(painter, rect.size(), u);
    }
  }
  painter.restore();
}

}  // namespace quorvex::ui
