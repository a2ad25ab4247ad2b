// The shape catalogue, a circle melting into the nine-sided cookie, and a
// goo search bar whose panes melt into one outline.
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/goo/goo_surface.h"
#include "app/ui_toolkit/layout/elastic_press.h"
#include "app/ui_toolkit/shapes/material_shapes.h"
#include "app/ui_toolkit/shapes/morph.h"
#include "app/ui_toolkit/shapes/shapes.h"
#include "app/ui_toolkit/view.h"
#include "tools/toolkit_gallery/gallery_pages.h"

#include <QPainter>
#include <QPainterPath>

namespace quorvex::gallery {
namespace {

const QColor kShapeInk(0x41, 0x5F, 0x91);
const QColor kShapePage(0xFA, 0xF8, 0xFF);
const ui::Color kGooFill{1, 0xE1 / 255.0f, 0xE2 / 255.0f, 0xEC / 255.0f};
constexpr double kShapeCell = 150;
constexpr double kShapeSize = 110;

// A unit-square path scaled into a cell: centre, scale, back by half.
void drawUnitPath(QPainter& p, const QPainterPath& unit, QPointF centre, double size) {
  QTransform t;
  t.translate(centre.x(), centre.y());
  t.scale(size, size);
  t.translate(-0.5, -0.5);
  p.fillPath(t.map(unit), kShapeInk);
}

const ui::shapes::Morph& circleToCookie() {
  static const ui::shapes::Morph morph(ui::shapes::MaterialShapes::circle(), ui::shapes::MaterialShapes::cookie9Sided());
  return morph;
}

// A pane's content: a search hint or a round icon glyph.
class PaneLabel : public QWidget {
 public:
  PaneLabel(QString text, bool field) : text_(std::move(text)), field_(field) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x44, 0x47, 0x4E));
    if (field_) {
      p.drawEllipse(QRectF(16, height() / 2.0 - 8, 12, 12));
      p.drawLine(QPointF(26, height() / 2.0 + 2), QPointF(31, height() / 2.0 + 7));
      p.drawText(rect().adjusted(42, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text_);
    } else {
      p.drawText(rect(), Qt::AlignCenter, text_);
    }
  }

 private:
  QString text_;
  bool field_;
};

class ShapesPage : public ui::View {
 public:
  ShapesPage() {
    // The search bar: a field and two buttons; 3 px apart the field and the
    // first button melt at rest, the buttons (6 px apart) only when pressed.
    makeBar(QRect(24, 470, 440, 90), false);
    makeBar(QRect(490, 470, 440, 90), true);
  }

  QSizeF measure(const ui::BoxConstraints& c) const override { return c.constrain(QSizeF(960, 600)); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), kShapePage);
    p.setPen(Qt::black);

    p.drawText(QPointF(24, 28), "Catalogue");
    const std::pair<const char*, const ui::shapes::RoundedPolygon*> catalogue[] = {
        {"circle", &ui::shapes::MaterialShapes::circle()},
        {"cookie6Sided", &ui::shapes::MaterialShapes::cookie6Sided()},
        {"cookie9Sided", &ui::shapes::MaterialShapes::cookie9Sided()},
        {"cookie12Sided", &ui::shapes::MaterialShapes::cookie12Sided()},
        {"clover4Leaf", &ui::shapes::MaterialShapes::clover4Leaf()},
    };
    for (int i = 0; i < 5; ++i) {
      const QPointF centre(24 + kShapeCell * i + kShapeCell / 2, 40 + kShapeCell / 2 - 10);
      drawUnitPath(p, ui::shapes::toPath(*catalogue[i].second), centre, kShapeSize);
      p.drawText(QRectF(centre.x() - kShapeCell / 2, centre.y() + kShapeSize / 2 + 4, kShapeCell, 18), Qt::AlignCenter,
                 catalogue[i].first);
    }

    p.drawText(QPointF(24, 238), "Morph: circle to cookie9Sided");
    const double progresses[] = {0, 0.25, 0.5, 0.75, 1};
    for (int i = 0; i < 5; ++i) {
      const QPointF centre(24 + kShapeCell * i + kShapeCell / 2, 250 + kShapeCell / 2 - 10);
      drawUnitPath(p, ui::shapes::toPath(circleToCookie(), progresses[i]), centre, kShapeSize);
      p.drawText(QRectF(centre.x() - kShapeCell / 2, centre.y() + kShapeSize / 2 + 4, kShapeCell, 18), Qt::AlignCenter,
                 QString("t = %1").arg(progresses[i]));
    }

    p.drawText(QPointF(24, 462), "Goo search bar (surface, at rest)");
    p.drawText(QPointF(490, 462), "Middle pane pressed (lift 1: necks of 16)");
  }

 private:
  struct BarPane {
    QRectF rect;
    QString label;
    bool field;
  };
  static const std::vector<BarPane>& barPanes() {
    static const std::vector<BarPane> panes = {
        {QRectF(16, 20, 280, 48), "Search proxies", true},
        {QRectF(299, 20, 48, 48), "A", false},
        {QRectF(353, 20, 48, 48), "B", false},
    };
    return panes;
  }

  // The middle pane sits in an elastic press; `pressed` holds it down. A
  // still picture shows the settled press: it runs on a private clock.
  ui::GooSurface* makeBar(QRect geometry, bool pressed) {
    auto* surface = new ui::GooSurface(this);
    surface->setColor(kGooFill);
    surface->setShadows({ui::BoxShadow{ui::Color{0.25f, 0, 0, 0}, QPointF(0, 3), 8, 0}});
    surface->setGeometry(geometry);
    for (std::size_t i = 0; i < barPanes().size(); ++i) {
      const BarPane& b = barPanes()[i];
      auto* pane = new ui::GooPane();
      pane->setChild(new PaneLabel(b.label, b.field));
      if (i != 1) {
        pane->setParent(surface);
        pane->setGeometry(b.rect.toRect());
        continue;
      }
      auto* press = new ui::ElasticPress(pane, surface);
      press->setGeometry(b.rect.toRect());
      if (pressed) {
        ui::ScopedVirtualClock clock;
        press->press(press->mapToGlobal(press->rect().center()));
        clock->pumpUntilIdle();
      }
    }
    return surface;
  }
};

}  // namespace

QWidget* makeShapesPage() { return new ShapesPage(); }

}  // namespace quorvex::gallery
