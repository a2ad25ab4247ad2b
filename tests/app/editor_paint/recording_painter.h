// A paint device that keeps what is painted on it: every filled rectangle
// with its brush colour and every stroked path with its pen, so tests read
// the highlight passes' geometry and colours instead of pixels.
#pragma once

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>

#include <memory>
#include <vector>

namespace quorvex::editor_test {

struct FilledRect {
  // Mapped through the painter's transform, so it is in device coordinates. For a filled path this
  // is the bounding box, not the outline.
  QRectF rect;
  QColor color;
};

struct StrokedPath {
  // Box around the mapped geometry without the pen's thickness, so a horizontal line has zero
  // height here. width is the pen's own width, not scaled by the transform.
  QRectF bounds;
  QColor color;
  double width = 0;
};

// What one paint left.
struct Recording {
  std::vector<FilledRect> fills;
  std::vector<StrokedPath> strokes;
  int texts = 0;

  // Keeps paint order and repeated rectangles. Comparing rgba() ignores how a QColor was
  // specified, so an HSV and an RGB colour with the same 8-bit channels match.
  std::vector<QRectF> filledWith(QColor color) const {
    std::vector<QRectF> out;
    for (const FilledRect& f : fills) {
      if (f.color.rgba() == color.rgba()) out.push_back(f.rect);
    }
    return out;
  }
};

class RecordingEngine final : public QPaintEngine {
 public:
  // Claiming every feature makes QPainter leave transforms to the engine, which is why the
  // geometry recorded below has to go through transform_.
  RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  Type type() const override { return QPaintEngine::User; }
  void updateState(const QPaintEngineState& state) override {
    // Parts not flagged dirty keep what an earlier update stored. Clip and opacity are not stored,
    // so recorded geometry can reach past the clip.
    if (state.state() & DirtyBrush) brush_ = state.brush();
    if (state.state() & DirtyPen) pen_ = state.pen();
    if (state.state() & DirtyTransform) transform_ = state.transform();
  }
  void drawRects(const QRectF* rects, int count) override {
    for (int i = 0; i < count; ++i) fill(rects[i]);
  }
  void drawRects(const QRect* rects, int count) override {
    for (int i = 0; i < count; ++i) fill(QRectF(rects[i]));
  }
  void drawPath(const QPainterPath& path) override {
    if (pen_.style() != Qt::NoPen) {
      kept.strokes.push_back({transform_.map(path).boundingRect(), pen_.color(), pen_.widthF()});
    }
    if (brush_.style() != Qt::NoBrush) kept.fills.push_back({transform_.map(path).boundingRect(), brush_.color()});
  }
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawLines(const QLineF* lines, int count) override {
    for (int i = 0; i < count; ++i) {
      if (pen_.style() == Qt::NoPen) continue;
      const QLineF l = transform_.map(lines[i]);
      // A line drawn right to left would give a negative width: (10,5) to (0,5) becomes x 0, width
      // 10 through normalized().
      kept.strokes.push_back({QRectF(l.p1(), l.p2()).normalized(), pen_.color(), pen_.widthF()});
    }
  }
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawTextItem(const QPointF&, const QTextItem&) override { ++kept.texts; }

  Recording kept;

 private:
  void fill(const QRectF& r) {
    if (brush_.style() != Qt::NoBrush) kept.fills.push_back({transform_.mapRect(r), brush_.color()});
  }
  QBrush brush_;
  QPen pen_;
  QTransform transform_;
};

class RecordingDevice final : public QPaintDevice {
 public:
  explicit RecordingDevice(QSize size) : size_(size) {}
  QPaintEngine* paintEngine() const override { return &engine_; }
  RecordingEngine& engine() { return engine_; }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth:
        return size_.width();
      case PdmHeight:
        return size_.height();
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return 96;
      case PdmDepth:
        return 32;
      case PdmNumColors:
        return 0x7fffffff;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
      case PdmWidthMM:
        // 25.4 mm per inch at 96 dpi in whole numbers: 300 px gives 300 * 254 / 960 = 79 mm,
        // rounded down.
        return size_.width() * 254 / 960;
      case PdmHeightMM:
        return size_.height() * 254 / 960;
    }
    return 0;
  }

 private:
  QSize size_;
  // Mutable because paintEngine() is const yet must return a writable engine. begin() does not
  // empty kept, so two paints on one device add up in one recording.
  mutable RecordingEngine engine_;
};

}  // namespace quorvex::editor_test
