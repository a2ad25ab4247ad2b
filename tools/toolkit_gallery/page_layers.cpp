// Widgets drawn through their layer: opacity, clip, tint and transform, one
// of them animated on the frame clock.
#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/layer.h"
#include "app/ui_toolkit/view.h"
#include "tools/toolkit_gallery/gallery_pages.h"

#include <QPainter>

namespace quorvex::gallery {
namespace {

using namespace std::chrono_literals;

// Builds a page of six crossed, labelled tiles, three to a row, and gives five of them layer
// settings while the first stays bare for comparison. The tiles only paint themselves; the effects
// come from what is passed to ui::setLayer. Four layers are set once in the constructor, and the
// last is rebuilt from the controller's value whenever its listener runs.
class Tile : public QWidget {
 public:
  Tile(QWidget* parent, QString label, QColor color) : QWidget(parent), label_(std::move(label)), color_(color) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), color_);
    p.setPen(QPen(Qt::white, 6));
    p.drawLine(rect().topLeft(), rect().bottomRight());
    p.drawLine(rect().topRight(), rect().bottomLeft());
    p.setPen(Qt::black);
    p.fillRect(QRect(0, height() - 24, width(), 24), QColor(255, 255, 255, 200));
    p.drawText(QRect(0, height() - 24, width(), 24), Qt::AlignCenter, label_);
  }

 private:
  QString label_;
  QColor color_;
};

class LayersPage : public ui::View {
 public:
  LayersPage() : spin_(this, {.duration = 2000ms}) {
    const char* names[] = {"plain", "opacity 0.5", "rounded clip", "tint", "scale + rotate", "animated"};
    for (int i = 0; i < 6; ++i) {
      tiles_[i] = new Tile(this, names[i], QColor::fromHsv(i * 50, 160, 220));
      tiles_[i]->setGeometry(24 + (i % 3) * 310, 24 + (i / 3) * 300, 280, 260);
    }
    ui::LayerInfo l;
    l.opacity = 0.5;
    ui::setLayer(tiles_[1], l);
    // Start from defaults again, or the half opacity would carry over to the next tile.
    l = {};
    l.clip.addRoundedRect(QRectF(0, 0, 280, 260), 60, 60);
    ui::setLayer(tiles_[2], l);
    l = {};
    l.colorMatrix = ui::ColorMatrix::tint(QColor(0x41, 0x5F, 0x91), 0.6f);
    ui::setLayer(tiles_[3], l);
    l = {};
    // (140, 130) is the centre of a 280 by 260 tile. Qt applies the last call to a point first:
    // shift the centre to the origin, scale, turn, shift back.
    l.transform.translate(140, 130).rotate(12).scale(0.75, 0.75).translate(-140, -130);
    ui::setLayer(tiles_[4], l);
    spin_.addListener([this] { animate(); }, this);
    spin_.repeat(std::nullopt, std::nullopt, true);
    // Gives the last tile its layer at once, without waiting for the listener.
    animate();
  }

  QSizeF measure(const ui::BoxConstraints& c) const override { return c.constrain(QSizeF(960, 640)); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xFA, 0xF8, 0xFF));
  }

 private:
  void animate() {
    ui::LayerInfo l;
    const double v = spin_.value();
    // A value of 0.5 gives opacity 0.7 and, below, scale 0.85.
    l.opacity = 0.4 + 0.6 * v;
    l.transform.translate(140, 130).scale(0.7 + 0.3 * v, 0.7 + 0.3 * v).translate(-140, -130);
    l.clip.addEllipse(QRectF(0, 0, 280, 260));
    ui::setLayer(tiles_[5], l);
  }

  Tile* tiles_[6] = {};
  ui::AnimationController spin_;
};

}  // namespace

QWidget* makeLayersPage() { return new LayersPage(); }

}  // namespace quorvex::gallery
