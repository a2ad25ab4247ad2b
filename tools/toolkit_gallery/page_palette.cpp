// The colour picker in its three modes (grid, spectrum, sliders) over one
// colour each, and the hex field.
#include "app/pages/tools/theme/palette.h"
#include "app/ui_toolkit/view.h"
#include "tools/toolkit_gallery/gallery_pages.h"

#include <QPainter>

#include <array>
#include <memory>

namespace quorvex::gallery {
namespace {

// Shows three palettes side by side, one in each mode, with a hex field below, all starting from
// the same colour. Each palette works on its own ColorValue through a raw pointer into colors_, so
// the page owns the values and must keep them until the palettes are gone.
class PalettePage : public ui::View {
 public:
  PalettePage() {
    const pages::PaletteMode modes[] = {pages::PaletteMode::grid, pages::PaletteMode::spectrum,
                                        pages::PaletteMode::sliders};
    const char* names[] = {"grid", "spectrum", "sliders"};
    for (int i = 0; i < 3; ++i) {
      colors_[i] = std::make_unique<pages::ColorValue>(ui::Color::fromArgb(0xFF007AFF));
      auto* palette = new pages::Palette(colors_[i].get(), modes[i], this);
      palette->setObjectName(QString::fromLatin1(names[i]));
      palette->setGeometry(16 + i * 336, 16, 320, 420);
    }
    auto* hex = new pages::HexColorField(ui::Color::fromArgb(0xFF007AFF), nullptr, this);
    hex->setObjectName(QStringLiteral("hex"));
    hex->setGeometry(16, 452, 200, 48);
  }
  // The palettes listen to the colours: they go first.
  ~PalettePage() override {
    // Members are destroyed before QWidget deletes its children, so without this loop the palettes
    // would outlive colors_. Direct children only: deeper widgets go with their parents and would
    // otherwise be deleted twice.
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete w;
  }
  QSizeF measure(const ui::BoxConstraints& c) const override { return c.constrain(QSizeF(1024, 520)); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xF2, 0xF2, 0xF7));
  }

 private:
  std::array<std::unique_ptr<pages::ColorValue>, 3> colors_;
};

}  // namespace

QWidget* makePalettePage() { return new PalettePage(); }

}  // namespace quorvex::gallery
