// A pad that reports what the arena decided: tap, long press or drag.
#include "app/ui_toolkit/gesture_recognizers.h"
#include "app/ui_toolkit/mouse_region.h"
#include "app/ui_toolkit/view.h"
#include "tools/toolkit_gallery/gallery_pages.h"

#include <QPainter>

namespace quorvex::gallery {
namespace {

// One detector holds three recognizers that compete for each pointer. The winner's callback calls
// say(), which stores the text and asks for a repaint.
class GesturePad : public ui::View {
 public:
  GesturePad() {
    auto* detector = new ui::GestureDetector(this);
    auto& tap = detector->add<ui::TapGestureRecognizer>();
    tap.onTap = [this] { say("tap"); };
    auto& press = detector->add<ui::LongPressGestureRecognizer>();
    press.onLongPressStart = [this](QPointF) { say("long press"); };
    auto& pan = detector->add<ui::PanGestureRecognizer>();
    pan.onStart = [this](QPointF) { say("drag"); };
    pan.onUpdate = [this](const ui::DragUpdateDetails& d) {
      // The deltas add up and the sum is kept when a drag ends, so the next drag carries on from
      // there: (10, 0) and then (5, 3) give (15, 3).
      offset_ += d.delta;
      update();
    };
    pan.onEnd = [this](const ui::DragEndDetails& e) {
      // The speed is the length of the velocity vector, without decimals: 300 across and 400 down
      // read as 500 px/s.
      say(QString("drag end, %1 px/s").arg(std::hypot(e.velocity.x(), e.velocity.y()), 0, 'f', 0));
    };
    auto* region = new ui::MouseRegion(this);
    region->setCursor(Qt::OpenHandCursor);
    region->onEnter = [this](QPointF) { hovered_ = true; update(); };
    region->onExit = [this] { hovered_ = false; update(); };
  }

  QSizeF measure(const ui::BoxConstraints& c) const override { return c.constrain(QSizeF(960, 640)); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), hovered_ ? QColor(0xE2, 0xE1, 0xEC) : QColor(0xFA, 0xF8, 0xFF));
    p.setBrush(QColor(0x41, 0x5F, 0x91));
    p.setPen(Qt::NoPen);
    // The offset has no limit, so the circle can be dragged out of view.
    p.drawEllipse(QPointF(width() / 2.0, height() / 2.0) + offset_, 40, 40);
    p.setPen(Qt::black);
    p.drawText(QPointF(24, 32), "Tap, hold or drag anywhere. Last gesture: " + last_);
  }

 private:
  void say(const QString& what) {
    last_ = what;
    update();
  }
  QPointF offset_;
  QString last_ = "none";
  bool hovered_ = false;
};

}  // namespace

QWidget* makeGesturesPage() { return new GesturePad(); }

}  // namespace quorvex::gallery
