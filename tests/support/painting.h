// What painting tests stand on: a widget that fills itself with one colour,
// and a widget rendered on an image of its size.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRegion>
#include <QWidget>

namespace quorvex::testing_support {

// Paints its whole rect in one colour, nothing else.
class SolidBlock : public QWidget {
 public:
  SolidBlock(QWidget* parent, QColor color) : QWidget(parent), color_(color) {}
  QColor color() const { return color_; }
  void setColor(QColor color) {
    color_ = color;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color_); }

 private:
  QColor color_;
};

// `w` rendered with `flags` on a premultiplied image of its size filled
// with `ground` first.
inline QImage renderedOn(QWidget& w, QColor ground,
                         QWidget::RenderFlags flags = QWidget::DrawWindowBackground | QWidget::DrawChildren) {
  QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(ground);
  w.render(&image, QPoint(), QRegion(), flags);
  return image;
}

}  // namespace quorvex::testing_support
