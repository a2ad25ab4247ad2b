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
    if (flags & DirtyTransform) transform_ = state.transform();
    if (flags & DirtyOpacity) opacity_ = state.opacity();
  }
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawPath(const QPainterPath&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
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
    out.push_back({text, c, rect, visible});
  }
  std::vector<DrawnText> out;

 private:
  QPen pen_;
  QTransform transform_;
  double opacity_ = 1.0;
};

class TextRecordingDevice : public QPaintDevice {
 public:
  explicit TextRecordingDevice(QSize size) : size_(size) {}
  ~TextRecordingDevice() override = default;
  QPaintEngine* paintEngine() const override { return &engine_; }
  std::vector<DrawnText>& texts() { return engine_.out; }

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

// The texts `widget` and its visible children draw now.
inline std::vector<DrawnText> recordTexts(QWidget* widget) {
  TextRecordingDevice device(widget->size());
  const ui::LayerDrawOverride direct([](ui::LayerEffect& effect, QPainter& painter) {
    const ui::LayerInfo& layer = effect.layer();
    if (layer.opacity <= 0.0) return;
    painter.save();
    if (!layer.transform.isIdentity()) painter.setTransform(layer.transform, true);
    painter.setOpacity(painter.opacity() * layer.opacity);
    effect.drawPlain(&painter);
    painter.restore();
  });
  widget->render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
  return std::move(device.texts());
}

}  // namespace quorvex::testing
