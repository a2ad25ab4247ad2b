// Tonal palettes and the scheme roles of one seed, light and dark.
#include "app/ui_toolkit/hct/dynamic_scheme.h"
#include "app/ui_toolkit/hct/material_dynamic_colors.h"
#include "app/ui_toolkit/view.h"
#include "tools/toolkit_gallery/gallery_pages.h"

#include <QPainter>

namespace quorvex::gallery {
namespace {

using M = ui::MaterialDynamicColors;

// `fromRgba` keeps the alpha of the value, whereas building a QColor directly from the integer
// would ignore it.
QColor qcolor(ui::Argb argb) { return QColor::fromRgba(argb); }

class ColorPage : public ui::View {
 public:
  // The painting uses fixed coordinates and does not scale. The size holds its furthest cell,
  // which ends at x = 952 and y = 610.
  QSizeF measure(const ui::BoxConstraints& c) const override { return c.constrain(QSizeF(960, 640)); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const ui::Hct seed = ui::Hct::fromInt(0xFF4285F4);
    // Both schemes come from the same seed and differ only in the dark flag.
    const auto light = ui::DynamicScheme::tonalSpot(false, seed);
    const auto dark = ui::DynamicScheme::tonalSpot(true, seed);
    QFont f = font();
    f.setPointSizeF(9);
    p.setFont(f);
    // The array holds addresses inside `light`, which therefore has to outlive the loop. The dark
    // scheme appears only in the role cells further down.
    const ui::TonalPalette* palettes[] = {&light.primaryPalette(), &light.secondaryPalette(),
                                          &light.tertiaryPalette(), &light.neutralPalette(),
                                          &light.neutralVariantPalette(), &light.errorPalette()};
    const char* names[] = {"primary", "secondary", "tertiary", "neutral", "neutral variant", "error"};
    // The steps are finer near white, and the inner loop's bound of 13 has to follow the length of
    // this list.
    const int tones[] = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 95, 99, 100};
    for (int r = 0; r < 6; ++r) {
      p.setPen(Qt::black);
      p.drawText(QPointF(16, 40 + r * 40), names[r]);
      for (int t = 0; t < 13; ++t) {
        // A step of 62 for a width of 60 leaves gaps of 2. The last swatch ends at x = 934, and
        // the sixth row ends at y = 252, above the role cells that start at 290.
        const QRectF cell(130 + t * 62, 22 + r * 40, 60, 30);
        p.fillRect(cell, qcolor(palettes[r]->get(tones[t])));
        // The tone numbers are written once, above the first row, as the columns line up for the
        // other palettes.
        if (r == 0) {
          p.setPen(Qt::black);
          p.drawText(QPointF(cell.left(), 16), QString::number(tones[t]));
        }
      }
    }
    // The roles are kept as functions and not as colours, so one table serves both schemes and is
    // resolved against each when painted.
    struct Role {
      const char* name;
      const ui::DynamicColor& (*role)();
      const ui::DynamicColor& (*on)();
    };
    const Role roles[] = {{"primary", M::primary, M::onPrimary},
                          {"primaryContainer", M::primaryContainer, M::onSurface},
                          {"secondary", M::secondary, M::onSecondary},
                          {"secondaryContainer", M::secondaryContainer, M::onSecondaryContainer},
                          {"tertiary", M::tertiary, M::onTertiary},
                          {"tertiaryContainer", M::tertiaryContainer, M::onTertiaryContainer},
                          {"error", M::error, M::onError},
                          {"errorContainer", M::errorContainer, M::onErrorContainer},
                          {"surface", M::surface, M::onSurface},
                          {"surfaceContainerHighest", M::surfaceContainerHighest, M::onSurfaceVariant},
                          {"inverseSurface", M::inverseSurface, M::inverseOnSurface},
                          {"outline", M::outline, M::surface}};
    for (int s = 0; s < 2; ++s) {
      const ui::DynamicScheme& scheme = s == 0 ? light : dark;
      for (int i = 0; i < 12; ++i) {
        // Four cells to a row, with the dark block 170 below the light one. For the dark scheme, i
        // = 6 is column 2 of row 1, so the cell starts at x = 488 and y = 512.
        const QRectF cell(16 + (i % 4) * 236 + 0.0, 290 + s * 170 + (i / 4) * 52, 228, 46);
        p.fillRect(cell, qcolor(roles[i].role().getArgb(scheme)));
        // The label is drawn in the paired role, which makes the contrast of each pair visible in
        // the cell itself.
        p.setPen(qcolor(roles[i].on().getArgb(scheme)));
        p.drawText(cell.adjusted(8, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   QString("%1 %2").arg(roles[i].name).arg(roles[i].role().getTone(scheme), 0, 'f', 0));
      }
    }
  }
};

}  // namespace

QWidget* makeColorPage() { return new ColorPage(); }

}  // namespace quorvex::gallery
