// The shape catalogue, a circle melting into the nine-sided cookie, and a
// goo search bar whose panes melt into one outline: at rest, with a pane
// pressed, and as glass over stripes in light and dark (side by side when
// wide, stacked when narrow).
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/goo/goo_surface.h"
#include "app/ui_toolkit/glass/liquid_glass_style.h"
#include "app/ui_toolkit/layout/elastic_press.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/shapes/material_shapes.h"
#include "app/ui_toolkit/shapes/morph.h"
#include "app/ui_toolkit/shapes/shapes.h"
#include "app/ui_toolkit/view.h"
#include "tools/toolkit_gallery/gallery_pages.h"

#include <QPainter>
#include <QPainterPath>

namespace quorvex::gallery {
namespace {

// Paints a fixed grid of shapes and morph steps straight onto the page, and places live goo bars
// below it as child widgets. One builder makes every bar from a shared pane table, so the resting,
// pressed and glass versions differ only in the arguments passed. The wide or narrow choice is
// made from the page width in measuring, layout and painting alike, through the same limit and
// offsets. Captions are painted by the page while the bars are moved in the resize handler, so
// their coordinates have to agree.
const QColor kShapeInk(0x41, 0x5F, 0x91);
const QColor kShapePage(0xFA, 0xF8, 0xFF);
const ui::Color kGooFill{1, 0xE1 / 255.0f, 0xE2 / 255.0f, 0xEC / 255.0f};
constexpr double kShapeCell = 150;
constexpr double kShapeSize = 110;
constexpr ui::Argb kGooGlassSeed = 0xFF3F6F9F;
constexpr double kGooBandsTop = 600;
constexpr double kGooBandHeight = 130;
constexpr double kGooBandsWideFrom = 960;

// A unit-square path scaled into a cell: centre, scale, back by half.
void drawUnitPath(QPainter& p, const QPainterPath& unit, QPointF centre, double size) {
  // The calls apply to a point in reverse order: shift by half, scale, then move to the centre.
  // With size 110 the unit point (0.5, 0.5) lands on the centre itself and (1, 1) lands 55 px
  // right of and below it.
  QTransform t;
  t.translate(centre.x(), centre.y());
  t.scale(size, size);
  t.translate(-0.5, -0.5);
  p.fillPath(t.map(unit), kShapeInk);
}

const ui::shapes::Morph& circleToCookie() {
  // Built on the first call and kept for the rest of the run, so repaints and all five steps share
  // one morph instead of matching the two outlines again.
  static const ui::shapes::Morph morph(ui::shapes::MaterialShapes::circle(), ui::shapes::MaterialShapes::cookie9Sided());
  return morph;
}

// A pane's content: a search hint or a round icon glyph.
class PaneLabel : public QWidget {
 public:
  PaneLabel(QString text, bool field, QColor ink = QColor(0x44, 0x47, 0x4E))
      : text_(std::move(text)), field_(field), ink_(ink) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(ink_);
    if (field_) {
      // The magnifier is drawn by hand: a ring of radius 6 centred 2 px above the middle, and a
      // handle that starts just inside its lower right edge. The text begins at 42, clear of the
      // handle's end at 31.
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
  QColor ink_;
};

struct BarPane {
  QRectF rect;
  QString label;
  bool field;
};
const std::vector<BarPane>& barPanes() {
  static const std::vector<BarPane> panes = {
      {QRectF(16, 20, 280, 48), "Search proxies", true},
      {QRectF(299, 20, 48, 48), "A", false},
      {QRectF(353, 20, 48, 48), "B", false},
  };
  return panes;
}
constexpr QSize kGooBarSize(440, 90);

// A search bar surface. The middle pane sits in an elastic press; `pressed`
// holds it down, settled on a private clock so a still picture shows it.
ui::GooSurface* makeGooBar(QWidget* parent, bool pressed, std::optional<ui::LiquidGlassStyle> glass,
                           QColor ink = QColor(0x44, 0x47, 0x4E)) {
  auto* surface = new ui::GooSurface(parent);
  surface->setColor(kGooFill);
  surface->setGlass(glass);
  // Only the plain bar gets a drop shadow; a glass bar is left with whatever its style brings.
  if (!glass) surface->setShadows({ui::BoxShadow{ui::Color{0.25f, 0, 0, 0}, QPointF(0, 3), 8, 0}});
  surface->resize(kGooBarSize);
  for (std::size_t i = 0; i < barPanes().size(); ++i) {
    const BarPane& b = barPanes()[i];
    auto* pane = new ui::GooPane();
    pane->setChild(new PaneLabel(b.label, b.field, ink));
    // Index 1 is the middle entry of barPanes, and the choice is by position, so reordering that
    // table changes which pane can be pressed. The other panes are direct children of the surface;
    // this one goes inside the press, which takes the pane's place and geometry.
    if (i != 1) {
      pane->setParent(surface);
      pane->setGeometry(b.rect.toRect());
      continue;
    }
    auto* press = new ui::ElasticPress(pane, surface);
    press->setGeometry(b.rect.toRect());
    if (pressed) {
      // The clock must exist before the press so that its animation runs on virtual time, and
      // pumping until idle carries it to its end at once. No release follows, so the pane stays
      // down. The geometry is set earlier because the press point is taken from the centre of the
      // widget's rectangle.
      ui::ScopedVirtualClock clock;
      press->press(press->mapToGlobal(press->rect().center()));
      clock->pumpUntilIdle();
    }
  }
  return surface;
}

// The glass bar over stripes, so the frost has something to sit on.
class GooGlassBand : public ui::View {
 public:
  GooGlassBand(QWidget* parent, ui::Brightness b) : ui::View(parent), dark_(b == ui::Brightness::dark) {
    const auto scheme = ui::seededColorScheme(b, kGooGlassSeed);
    bar_ = makeGooBar(this, true, ui::LiquidGlassStyle::regular(*scheme), scheme->onSurface.toQColor());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QColor a = dark_ ? QColor(0x1B, 0x24, 0x33) : QColor(0xF4, 0xEE, 0xE2);
    const QColor b = dark_ ? QColor(0x3A, 0x5A, 0x7A) : QColor(0xE0, 0x6A, 0x4A);
    const QColor c = dark_ ? QColor(0x6A, 0x3A, 0x5A) : QColor(0x3A, 0x8A, 0xC0);
    p.fillRect(rect(), a);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    int i = 0;
    // Each stripe leans right by the band's full height, so the first starts that far left of the
    // edge: at height 130 it runs from x = -130 at the bottom to x = 0 at the top. Starting at 0
    // would leave the upper left corner bare.
    for (int x = -height(); x < width(); x += 28, ++i) {
      QPolygonF stripe({QPointF(x, height()), QPointF(x + 12, height()), QPointF(x + 12 + height(), 0), QPointF(x + height(), 0)});
      p.setBrush(i % 2 ? b : c);
      p.drawPolygon(stripe);
    }
    p.setPen(dark_ ? Qt::white : Qt::black);
    p.drawText(QPointF(12, 20), dark_ ? "Glass goo bar, dark (middle pane pressed)" : "Glass goo bar, light (middle pane pressed)");
  }
  void resizeEvent(QResizeEvent*) override {
    // Centred, but never pushed past the left edge: a band 448 wide gives x = 4, and one narrower
    // than the 440 px bar gives 0. From y = 30 the bar ends at 120, inside the 130 px band and
    // below the caption.
    bar_->move(std::max(0, (width() - kGooBarSize.width()) / 2), 30);
  }

 private:
  bool dark_;
  ui::GooSurface* bar_;
};

class ShapesPage : public ui::View {
 public:
  ShapesPage() {
    // The search bar: a field and two buttons; 3 px apart the field and the
    // first button melt at rest, the buttons (6 px apart) only when pressed.
    rest_ = makeGooBar(this, false, std::nullopt);
    pressed_ = makeGooBar(this, true, std::nullopt);
    light_ = new GooGlassBand(this, ui::Brightness::light);
    dark_ = new GooGlassBand(this, ui::Brightness::dark);
  }

  QSizeF measure(const ui::BoxConstraints& c) const override {
    // The width is settled first because the height depends on which layout it leads to. At 960
    // the page needs 600 + 130 + 24 = 754 px; below that 710 + 276 + 24 = 1010, for the second bar
    // and the stacked bands.
    const double width = c.constrain(QSizeF(kGooBandsWideFrom, 0)).width();
    return c.constrain(QSizeF(kGooBandsWideFrom, bandsBottom(width) + 24));
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    const int w = width() - 48;
    const bool wide = width() >= kGooBandsWideFrom;
    rest_->move(24, 450);
    // In the wide layout the resting bar covers x 24 to 464 and this one 490 to 930, so both fit
    // into 960. The caption in paintEvent repeats these positions 8 px higher and must move with
    // them.
    pressed_->move(wide ? 490 : 24, wide ? 450 : 450 + kNarrowBarStep);
    const int top = int(bandsTop(width()));
    if (wide) {
      // At 960 the inner width is 912, so each band gets 448 px: 24 to 472 and 488 to 936, with a
      // gap of 16 between them.
      const int half = (w - 16) / 2;
      light_->setGeometry(24, top, half, int(kGooBandHeight));
      dark_->setGeometry(24 + half + 16, top, half, int(kGooBandHeight));
    } else {
      light_->setGeometry(24, top, w, int(kGooBandHeight));
      dark_->setGeometry(24, top + int(kGooBandHeight) + 16, w, int(kGooBandHeight));
    }
  }

  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), kShapePage);
    p.setPen(Qt::black);

    p.drawText(QPointF(24, 28), "Catalogue");
    // The table holds addresses, which relies on the shape functions returning references to
    // lasting objects. The loop count of 5 is written out and must match the number of entries, as
    // it must for the progress values below.
    const std::pair<const char*, const ui::shapes::RoundedPolygon*> catalogue[] = {
        {"circle", &ui::shapes::MaterialShapes::circle()},
        {"cookie6Sided", &ui::shapes::MaterialShapes::cookie6Sided()},
        {"cookie9Sided", &ui::shapes::MaterialShapes::cookie9Sided()},
        {"cookie12Sided", &ui::shapes::MaterialShapes::cookie12Sided()},
        {"clover4Leaf", &ui::shapes::MaterialShapes::clover4Leaf()},
    };
    for (int i = 0; i < 5; ++i) {
      // The first centre is (99, 105), so a 110 px shape spans y 50 to 160 and its name starts at
      // 164. Five cells of 150 reach x = 774.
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

    p.drawText(QPointF(24, 442), "Goo search bar (surface, at rest)");
    const bool wide = width() >= kGooBandsWideFrom;
    p.drawText(wide ? QPointF(490, 442) : QPointF(24, 442 + kNarrowBarStep), "Middle pane pressed (lift 1: necks of 16)");
  }

 private:
  static constexpr int kNarrowBarStep = 110;
  // Layout, painting and measuring rely on these offsets: the narrow layout moves the bands down
  // by the same step that separates the two bars, so the pressed bar ends at 650 and the bands
  // start at 710.
  static double bandsTop(double width) { return kGooBandsTop + (width >= kGooBandsWideFrom ? 0 : kNarrowBarStep); }
  static double bandsBottom(double width) {
    return bandsTop(width) + (width >= kGooBandsWideFrom ? kGooBandHeight : 2 * kGooBandHeight + 16);
  }

  ui::GooSurface* rest_ = nullptr;
  ui::GooSurface* pressed_ = nullptr;
  GooGlassBand* light_ = nullptr;
  GooGlassBand* dark_ = nullptr;
};

}  // namespace

QWidget* makeShapesPage() { return new ShapesPage(); }

}  // namespace quorvex::gallery
