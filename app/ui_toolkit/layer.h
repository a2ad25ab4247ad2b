// Per-widget layer information (transform, opacity, colour matrix, clip
// shape, blur, offscreen flag), carried by one LayerEffect that is installed on
// the widget only while the layer does something.
#pragma once

#include <QGraphicsEffect>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <QTransform>

#include <array>
#include <functional>
#include <optional>

class QImage;

namespace quorvex::ui {

// A 4×5 matrix over un-premultiplied RGBA in 0..255 (rows r, g, b, a; the
// fifth column is an offset), as colour filters use it.
struct ColorMatrix {
  std::array<float, 20> m{1, 0, 0, 0, 0,  //
                          0, 1, 0, 0, 0,  //
                          0, 0, 1, 0, 0,  //
                          0, 0, 0, 1, 0};
  bool isIdentity() const { return m == ColorMatrix{}.m; }
  // Scales alpha by `opacity`.
  static ColorMatrix opacity(float opacity);
  // Moves every channel toward `rgb` by `amount` (0..1).
  static ColorMatrix tint(QColor rgb, float amount);
  void apply(QImage& premultiplied) const;
  bool operator==(const ColorMatrix&) const = default;
};

struct LayerInfo {
  QTransform transform;  // about the widget's top-left, in its logical pixels
  qreal opacity = 1.0;
  std::optional<ColorMatrix> colorMatrix;
  QPainterPath clip;  // widget coordinates; empty means no clip
  bool offscreen = false;
  // A Gaussian blur of this sigma (logical pixels) over what is drawn; none at 0.
  qreal blurSigma = 0;

  // Nothing to do: no effect needs to be installed.
  bool isTrivial() const;
  // Non-finite numbers replaced by neutral ones.
  LayerInfo sane() const;
  bool operator==(const LayerInfo& o) const {
    return transform == o.transform && opacity == o.opacity && colorMatrix == o.colorMatrix && clip == o.clip &&
           offscreen == o.offscreen && blurSigma == o.blurSigma;
  }
};

class LayerEffect : public QGraphicsEffect {
 public:
  explicit LayerEffect(QObject* parent = nullptr);
  const LayerInfo& layer() const { return layer_; }
  void setLayer(const LayerInfo& layer);
  QRectF boundingRectFor(const QRectF& sourceRect) const override;
  int drawCount() const { return draws_; }
  // How many draws reused the widget as rendered before instead of
  // rendering it again (only its transform or opacity had moved).
  int reuseCount() const { return reuses_; }
  // How many draws rendered only the part being repainted.
  int partialCount() const { return partials_; }
  // The widget as it paints without this layer (and with its children when
  // the render that reached it draws children).
  void drawPlain(QPainter* painter) { drawSource(painter); }
  QWidget* widget() const { return widget_; }

 protected:
  void draw(QPainter* painter) override;
  void sourceChanged(ChangeFlags flags) override;

 private:
  friend void setLayer(QWidget* widget, const LayerInfo& layer);
  QPixmap renderedSource(QPainter* painter, QPoint* offset);
  QRect neededRect(QPainter* painter) const;
  QPointer<QWidget> widget_;
  LayerInfo layer_;
  int draws_ = 0;
  int reuses_ = 0;
  int partials_ = 0;
  QPixmap rendered_;
  QPoint renderedOffset_;
  qreal renderedRatio_ = 0;
};

// While one lives, every LayerEffect draws through `draw` instead of its
// own effect (the innermost override wins): the glass backdrop capture
// replays layers itself and fingerprints them without rendering them.
class LayerDrawOverride {
 public:
  using Draw = std::function<void(LayerEffect& effect, QPainter& painter)>;
  explicit LayerDrawOverride(Draw draw);
  ~LayerDrawOverride();
  LayerDrawOverride(const LayerDrawOverride&) = delete;
  LayerDrawOverride& operator=(const LayerDrawOverride&) = delete;
  static const Draw* current();

 private:
  Draw draw_;
  const LayerDrawOverride* outer_;
};

// Sets the widget's layer: installs a LayerEffect while it is non-trivial,
// removes it (and so all the cost) when it becomes trivial again.
void setLayer(QWidget* widget, const LayerInfo& layer);
LayerInfo layerOf(const QWidget* widget);
LayerEffect* layerEffectOf(const QWidget* widget);
// Marks a widget whose painting asks where it sits in its window (its
// window(), isWindow(), a mapping to the window): a layer's source that holds
// it renders inside the whole window, the slower way.
void setPaintsFromWindow(QWidget* widget);

}  // namespace quorvex::ui
