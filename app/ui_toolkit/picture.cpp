/*
 * Records drawing into shared pictures that carry a unique id, and counts widget paints through
 * one application-wide event filter. PictureRecorder paints into a QPicture between begin() and
 * end(), and end() moves the data into a Picture that can be replayed or rasterised. Paint counts
 * stay at 0 until PaintGeneration::install() has run with an application object in place.
 */
#include "app/ui_toolkit/picture.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QWidget>

#include <atomic>
#include <cmath>
#include <unordered_map>

namespace quorvex::ui {
namespace {

// The first id is 1, which leaves 0 to null pictures.
std::uint64_t nextPictureId() {
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}

class PaintCounter : public QObject {
 public:
  std::unordered_map<const QWidget*, std::uint64_t> counts;
  // A depth and not a flag, so that counting resumes only when the outermost of nested capture
  // scopes ends.
  int captureDepth = 0;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || captureDepth > 0) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w) return false;
    auto [it, inserted] = counts.try_emplace(w, 0);
    ++it->second;
    if (inserted) {
      // Forget the widget when it goes: its address may be reused.
      QObject::connect(w, &QObject::destroyed, this, [this, w] { counts.erase(w); });
    }
    return false;
  }
};

PaintCounter& counter() {
  static PaintCounter* c = new PaintCounter();
  return *c;
}

}  // namespace

void Picture::play(QPainter* painter) const {
  if (data_ && painter) painter->drawPicture(0, 0, *data_);
}

QImage Picture::toImage(QSize size, qreal dpr) const {
  if (!(dpr > 0) || !std::isfinite(dpr)) dpr = 1.0;
  // Rounded up so a fractional edge keeps its pixel: 10 logical pixels at 1.25 give 12.5, hence
  // 13.
  const QSize px(std::max(0, static_cast<int>(std::ceil(size.width() * dpr))),
                 std::max(0, static_cast<int>(std::ceil(size.height() * dpr))));
  QImage image(px, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return image;
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::transparent);
  if (data_) {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    play(&p);
  }
  return image;
}

PictureRecorder::~PictureRecorder() {
  if (painter_) painter_->end();
}

QPainter* PictureRecorder::begin(QRectF cullRect) {
  // The painter must end before the QPicture it paints on is replaced; a recording still open here
  // is dropped.
  if (painter_) painter_->end();
  picture_ = std::make_shared<QPicture>();
  cull_ = cullRect;
  painter_.emplace(picture_.get());
  painter_->setRenderHint(QPainter::Antialiasing);
  return &*painter_;
}

Picture PictureRecorder::end() {
  Picture p;
  if (!painter_) return p;
  painter_->end();
  painter_.reset();
  p.data_ = std::move(picture_);
  p.cull_ = cull_;
  p.id_ = nextPictureId();
  return p;
}

void PaintGeneration::install() {
  static bool installed = false;
  // The flag is set only once an application exists, so a call made too early can be repeated.
  if (installed || !qApp) return;
  installed = true;
  qApp->installEventFilter(&counter());
}

std::uint64_t PaintGeneration::of(const QWidget* widget) {
  const auto it = counter().counts.find(widget);
  return it == counter().counts.end() ? 0 : it->second;
}

PaintGeneration::CaptureScope::CaptureScope() { ++counter().captureDepth; }
PaintGeneration::CaptureScope::~CaptureScope() { --counter().captureDepth; }

}  // namespace quorvex::ui
