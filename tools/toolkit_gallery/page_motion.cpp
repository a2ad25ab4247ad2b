// Curves sampled over [0, 1] and springs traced over time, plus one live
// controller driven by the frame clock.
#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/curves.h"
#include "app/ui_toolkit/simulation.h"
#include "app/ui_toolkit/view.h"
#include "tools/toolkit_gallery/gallery_pages.h"

#include <QPainter>
#include <QPainterPath>

#include <chrono>

namespace quorvex::gallery {
namespace {

using namespace std::chrono_literals;
using ui::CurvePtr;
using ui::Curves;

// Draws eight easing curves in a grid of cells and four spring traces in one shared plot, all
// computed afresh on each paint. The looping controller notifies the page, the listener asks for a
// repaint, and paintEvent reads the controller's value to place a red dot on each curve. The lines
// themselves don't depend on the controller: drawCurve samples transform over 0 to 1, and
// drawSprings samples a simulation over time. The tables of names, curves and springs are built in
// paintEvent and handed to these two helpers.
struct NamedCurve {
  const char* name;
  CurvePtr curve;
};

struct NamedSpring {
  const char* name;
  ui::SpringDescription spring;
  QColor color;
};

class MotionPage : public ui::View {
 public:
  MotionPage() : controller_(this, {.duration = 1200ms}) {
    controller_.addListener([this] { update(); }, this);
    controller_.repeat(std::nullopt, std::nullopt, true);
    // paintEvent covers the whole rectangle itself, so a background fill before it would be
    // wasted.
    setAutoFillBackground(false);
  }

  QSizeF measure(const ui::BoxConstraints& c) const override { return c.constrain(QSizeF(960, 640)); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0xFA, 0xF8, 0xFF));
    QFont title = font();
    title.setPointSizeF(13);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(0x1B, 0x1B, 0x21));
    p.drawText(QPointF(24, 32), "Curve sampler");
    p.drawText(QPointF(24, 372), "Spring trace (position over 1 s)");

    const NamedCurve curves[] = {
        {"linear", Curves::linear()},       {"ease", Curves::ease()},
        {"easeIn", Curves::easeIn()},       {"easeOut", Curves::easeOut()},
        {"easeInOut", Curves::easeInOut()}, {"fastOutSlowIn", Curves::fastOutSlowIn()},
        {"easeOutCubic", Curves::easeOutCubic()}, {"decelerate", Curves::decelerate()},
    };
    // Read once, so that the eight dots stand at the same progress.
    const double live = controller_.value();
    QFont small = font();
    small.setPointSizeF(9);
    p.setFont(small);
    for (int i = 0; i < 8; ++i) {
      // Four columns, two rows: i = 5 is column 1, row 1, so its cell starts at x 256, y 198.
      const QRectF cell(24 + (i % 4) * 232, 48 + (i / 4) * 150, 210, 130);
      drawCurve(p, cell, curves[i].name, *curves[i].curve, live);
    }

    const NamedSpring springs[] = {
        {"300 ms, bounce 0.15", ui::SpringDescription::withDurationAndBounce(300ms, 0.15), QColor(0x41, 0x5F, 0x91)},
        {"300 ms, no bounce", ui::SpringDescription::withDurationAndBounce(300ms), QColor(0x8B, 0x4A, 0x62)},
        {"500 ms, bounce 0.3", ui::SpringDescription::withDurationAndBounce(500ms, 0.3), QColor(0x38, 0x6A, 0x20)},
        {"80 ms, bounce 0.15", ui::SpringDescription::withDurationAndBounce(80ms, 0.15), QColor(0xBA, 0x1A, 0x1A)},
    };
    const QRectF plot(24, 388, 912, 220);
    drawSprings(p, plot, springs, 4);
  }

 private:
  void drawCurve(QPainter& p, const QRectF& cell, const char* name, const ui::Curve& curve, double live) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xEE, 0xED, 0xF4));
    p.drawRoundedRect(cell, 12, 12);
    const QRectF box = cell.adjusted(16, 14, -16, -26);
    p.setPen(QPen(QColor(0xC6, 0xC5, 0xD0), 1));
    p.drawLine(box.bottomLeft(), box.bottomRight());
    p.drawLine(box.bottomLeft(), box.topLeft());
    QPainterPath path;
    for (int s = 0; s <= 100; ++s) {
      const double t = s / 100.0;
      // Widget y grows downward, so the value is taken off the bottom edge: 0 lands on the axis
      // and 1 on the top of the box. Nothing here clips a value beyond that range.
      const QPointF pt(box.left() + t * box.width(), box.bottom() - curve.transform(t) * box.height());
      if (s == 0) path.moveTo(pt);
      else path.lineTo(pt);
    }
    p.setPen(QPen(QColor(0x41, 0x5F, 0x91), 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    const QPointF dot(box.left() + live * box.width(), box.bottom() - curve.transform(live) * box.height());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xBA, 0x1A, 0x1A));
    p.drawEllipse(dot, 4, 4);
    p.setPen(QColor(0x45, 0x46, 0x4F));
    p.drawText(QPointF(cell.left() + 16, cell.bottom() - 8), name);
  }

  void drawSprings(QPainter& p, const QRectF& plot, const NamedSpring* springs, int count) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xEE, 0xED, 0xF4));
    p.drawRoundedRect(plot, 12, 12);
    // The 300 kept free on the right is for the legend: the box runs from x 64 to 636 and is 180
    // high.
    const QRectF box = plot.adjusted(40, 16, -300, -24);
    // The full height stands for 1.4, not 1, which leaves room for a spring that shoots past its
    // target: with a height of 180, position 1 sits about 129 above the bottom.
    auto yOf = [&](double x) { return box.bottom() - x / 1.4 * box.height(); };
    p.setPen(QPen(QColor(0xC6, 0xC5, 0xD0), 1, Qt::DashLine));
    p.drawLine(QPointF(box.left(), yOf(1.0)), QPointF(box.right(), yOf(1.0)));
    p.setPen(QPen(QColor(0xC6, 0xC5, 0xD0), 1));
    p.drawLine(box.bottomLeft(), box.bottomRight());
    for (int i = 0; i < count; ++i) {
      const ui::SpringSimulation sim(springs[i].spring, 0.0, 1.0, 0.0, {0.001, 0.001, 0.001});
      QPainterPath path;
      // The window is one second for every spring. A trace still moving then ends at the right
      // edge, while the legend gives its settling time in full.
      for (int ms = 0; ms <= 1000; ms += 4) {
        const QPointF pt(box.left() + ms / 1000.0 * box.width(), yOf(sim.x(ms / 1000.0)));
        if (ms == 0) path.moveTo(pt);
        else path.lineTo(pt);
      }
      p.setPen(QPen(springs[i].color, 2));
      p.setBrush(Qt::NoBrush);
      p.drawPath(path);
      const auto settle = std::chrono::duration_cast<std::chrono::milliseconds>(ui::settlingTime(sim)).count();
      p.fillRect(QRectF(box.right() + 24, box.top() + i * 26 + 4, 14, 14), springs[i].color);
      p.setPen(QColor(0x1B, 0x1B, 0x21));
      p.drawText(QPointF(box.right() + 46, box.top() + i * 26 + 16),
                 QString("%1, settles %2 ms").arg(springs[i].name).arg(settle));
    }
  }

  ui::AnimationController controller_;
};

}  // namespace

QWidget* makeMotionPage() { return new MotionPage(); }

}  // namespace quorvex::gallery
