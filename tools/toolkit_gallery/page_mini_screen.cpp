// The app miniatures: docked, floating and glass bars, and a slide and a
// fade frozen at 0.55, in a light and a dark scheme.
#include "app/pages/tools/theme/mini_screen.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/view.h"
#include "tools/toolkit_gallery/gallery_pages.h"

#include <QPainter>

namespace quorvex::gallery {
namespace {

// Builds ten app miniatures once, in the constructor, and leaves them at fixed places; the page
// itself only paints the grey behind them and asks for a size that holds the grid. The outer loop
// picks the scheme, the inner one the variant. The specs and their names are parallel arrays read
// with one index, so they must keep the same order and the same five entries.
class MiniScreenPage : public ui::View {
 public:
  MiniScreenPage() {
    for (int row = 0; row < 2; ++row) {
      const auto scheme = ui::seededColorScheme(row == 0 ? ui::Brightness::light : ui::Brightness::dark, 0xFF007AFF);
      const pages::MiniScreenSpec specs[] = {
          {scheme, false, false, 0, std::nullopt, 1, TabAnimation::slide},
          {scheme, true, false, 0, std::nullopt, 1, TabAnimation::slide},
          {scheme, true, true, 1, std::nullopt, 1, TabAnimation::slide},
          {scheme, true, false, 1, 0, 0.55, TabAnimation::slide},
          {scheme, true, false, 1, 0, 0.55, TabAnimation::fade},
      };
      const char* names[] = {"docked", "floating", "glass", "slide", "fade"};
      for (int i = 0; i < 5; ++i) {
        auto* m = new pages::MiniScreen(specs[i], nullptr, this);
        m->setObjectName(QString::fromLatin1(names[i]) + (row == 0 ? "_light" : "_dark"));
        // Column 4 starts at 16 + 4 * 184 = 752 and ends at 920, inside the 944 that measure asks
        // for.
        m->setGeometry(QRectF(16 + i * 184, 16 + row * 340, 168, 317.33).toRect());
      }
    }
  }
  QSizeF measure(const ui::BoxConstraints& c) const override { return c.constrain(QSizeF(944, 696)); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xE8, 0xE8, 0xEC));
  }
};

}  // namespace

QWidget* makeMiniScreenPage() { return new MiniScreenPage(); }

}  // namespace quorvex::gallery
