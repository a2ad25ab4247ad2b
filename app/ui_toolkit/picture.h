// Recorded drawing with identity: a picture is shared, never copied, so two
// pictures are the same exactly when they come from one recording.
#pragma once

#include <QPainter>
#include <QPicture>
#include <QRectF>

#include <cstdint>
#include <memory>
#include <optional>

class QImage;
class QWidget;

namespace quorvex::ui {

class Picture {
 public:
  Picture() = default;
  bool isNull() const { return !data_; }
  QRectF cullRect() const { return cull_; }
  // Identity of the recording (0 for a null picture).
  std::uint64_t id() const { return id_; }
  void play(QPainter* painter) const;
  // Rendered synchronously: `size` in logical pixels at `dpr`.
  QImage toImage(QSize size, qreal dpr = 1.0) const;
  bool operator==(const Picture& o) const { return id_ == o.id_; }

 private:
  friend class PictureRecorder;
  std::shared_ptr<const QPicture> data_;
  QRectF cull_;
  std::uint64_t id_ = 0;
};

class PictureRecorder {
 public:
  PictureRecorder() = default;
  ~PictureRecorder();
  // The painter stays valid until end().
  QPainter* begin(QRectF cullRect);
  Picture end();
  bool isRecording() const { return painter_.has_value(); }

 private:
  std::shared_ptr<QPicture> picture_;
  std::optional<QPainter> painter_;
  QRectF cull_;
};

// Counts paints of every widget, so caches keyed by what a widget looks like
// can tell a repaint happened. Paints inside a CaptureScope (a widget drawn
// into an image) are not counted.
class PaintGeneration {
 public:
  static void install();
  static std::uint64_t of(const QWidget* widget);

  class CaptureScope {
   public:
    CaptureScope();
    ~CaptureScope();
    CaptureScope(const CaptureScope&) = delete;
    CaptureScope& operator=(const CaptureScope&) = delete;
  };
};

}  // namespace quorvex::ui
