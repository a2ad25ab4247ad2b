// Records every text a widget tree draws: a paint device whose engine keeps
// each text item (its string, pen colour, opacity and place in the tree's
// coordinates) and draws nothing. QWidget::render on it paints the tree as
// the screen would, so a test reads what each text painter drew after a
// frame without knowing which views draw text.
//
// Layers (ui::LayerEffect) are replayed straight onto the device with their
// transform and opacity instead of as cached pictures. What it cannot see:
// text a view draws into an image of its own first.
#pragma once

#include "app/ui_toolkit/layer.h"

#include <QColor>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QTextItem>
#include <QTransform>
#include <QWidget>

#include <memory>
#include <vector>

namespace quorvex::testing {

struct DrawnText {
  QString text;
  QColor color;      // the pen's colour, its alpha times the painter's opacity
  QRectF rect;       // the text's line box in the rendered widget's coordinates
  QRectF visible;    // the part inside the clip (empty when clipped away)
  int order = 0;     // its place among everything drawn
};

// A fill or picture drawn over the widget (at 30 % opacity or more), in the
// rendered widget's coordinates: what is drawn later over a text hides it.
struct DrawnCover {
  QRectF rect;
  int order = 0;
};

class TextRecordingEngine : public QPaintEngine {
 public:
  TextRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  Type type() const override { return QPaintEngine::User; }
  void updateState(const QPaintEngineState& state) override {
    const QPaintEngine::DirtyFlags flags = state.state();
    if (flags & DirtyPen) pen_ = state.pen();
    if (flags & DirtyBrush) brush_ = state.brush();
    if (flags & DirtyTransform) transform_ = state.transform();
    if (flags & DirtyOpacity) opacity_ = state.opacity();
  }
  void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override { cover(r, 1.0); }
  void drawPath(const QPainterPath& path) override { filled(path.boundingRect()); }
  void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
    if (mode != PolylineMode) filled(QPolygonF(QList<QPointF>(points, points + count)).boundingRect());
  }
  void drawRects(const QRectF* rects, int count) override {
    for (int i = 0; i < count; ++i) filled(rects[i]);
  }
  void drawRects(const QRect* rects, int count) override {
    for (int i = 0; i < count; ++i) filled(QRectF(rects[i]));
  }
  void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override { cover(r, 1.0); }
  void drawTextItem(const QPointF& p, const QTextItem& item) override {
    const QString text = item.text().trimmed();
    if (text.isEmpty()) return;
    QColor c = pen_.color();
    c.setAlphaF(float(c.alphaF() * opacity_));
    const QRectF local(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent());
    const QRectF rect = transform_.mapRect(local);
    QRectF visible = rect;
    if (QPainter* painter = this->painter(); painter && painter->hasClipping()) {
      // The clip is kept in the painter's logical coordinates.
      const QRectF clip = painter->clipBoundingRect();
      visible = transform_.mapRect(local.intersected(clip));
    }
    out.push_back({text, c, rect, visible, ++order_});
  }
  std::vector<DrawnText> out;
  std::vector<DrawnCover> covers;

 private:
  void filled(const QRectF& local) {
    if (brush_.style() == Qt::NoBrush) return;
    // A gradient's or pattern's colour says little: taken as opaque.
    cover(local, brush_.style() == Qt::SolidPattern ? brush_.color().alphaF() : 1.0);
  }
  void cover(const QRectF& local, double alpha) {
    ++order_;
    if (alpha * opacity_ < 0.3) return;
    QRectF r = local;
    if (QPainter* painter = this->painter(); painter && painter->hasClipping()) r &= painter->clipBoundingRect();
    if (!r.isEmpty()) covers.push_back({transform_.mapRect(r), order_});
  }
  QPen pen_;
  QBrush brush_;
  QTransform transform_;
  double opacity_ = 1.0;
  int order_ = 0;
};

class TextRecordingDevice : public QPaintDevice {
 public:
  explicit TextRecordingDevice(QSize size) : size_(size) {}
  ~TextRecordingDevice() override = default;
  QPaintEngine* paintEngine() const override { return &engine_; }
  std::vector<DrawnText>& texts() { return engine_.out; }
  std::vector<DrawnCover>& covers() { return engine_.covers; }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return size_.width();
      case PdmHeight: return size_.height();
      case PdmWidthMM: return size_.width() * 254 / 960;
      case PdmHeightMM: return size_.height() * 254 / 960;
      case PdmNumColors: return 0x7fffffff;
      case PdmDepth: return 32;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return 96;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
    }
    return 0;
  }

 private:
  QSize size_;
  mutable TextRecordingEngine engine_;
};

// The texts `widget` and its visible children draw now (and, given
// `covers`, what they fill over them).
inline std::vector<DrawnText> recordTexts(QWidget* widget, std::vector<DrawnCover>* covers = nullptr) {
  TextRecordingDevice device(widget->size());
  const ui::LayerDrawOverride direct([widget](ui::LayerEffect& effect, QPainter& painter) {
    const ui::LayerInfo& layer = effect.layer();
    if (layer.opacity <= 0.0) return;
    painter.save();
    // The painter stands at the layer's widget already, and drawing the
    // source moves it there once more: taken back, around the layer's own
    // transform, so texts land where the screen shows them.
    QPoint offset;
    if (QWidget* w = effect.widget(); w && (w == widget || widget->isAncestorOf(w))) offset = w->mapTo(widget, QPoint());
    painter.setTransform(QTransform::fromTranslate(-offset.x(), -offset.y()) * layer.transform, true);
    painter.setOpacity(painter.opacity() * layer.opacity);
    effect.drawPlain(&painter);
    painter.restore();
  });
  widget->render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
  if (covers) *covers = std::move(device.covers());
  return std::move(device.texts());
}

}  // namespace quorvex::testing
