// The start toggle and the core status button on glass: the toggle's pane
// takes the morph's outline and the blended colour as its tint (the shape
// then paints no fill of its own); its shadow lies behind it on a holder
// wide enough for it, so a box as narrow as the shape cuts nothing off; the
// status button's colour becomes a tinted pane among glass bar buttons.
#include "app/pages/dashboard/core_status_button.h"
#include "app/pages/dashboard/start_toggle.h"

#include "app/common/scheduler.h"
#include "app/providers/state/runtime_cells.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/tonal/tonal_button.h"
#include "app/views/dashboard/dashboard_style.h"

#include <QApplication>
#include <QImage>
#include <gtest/gtest.h>

#include <memory>

namespace quorvex::pages {
namespace {

struct Host {
  explicit Host(bool glass) {
    root = std::make_unique<QWidget>();
    new ui::Theme(root.get(),
                  ui::ThemeData::make({.colorScheme = ui::seededColorScheme(ui::Brightness::light, 0xFF3E6FD8)}));
    new ui::LiquidGlassScope(root.get(), glass, ui::LiquidGlassQuality::standard);
    root->resize(300, 200);
    root->setAutoFillBackground(true);
    QPalette pal = root->palette();
    pal.setColor(QPalette::Window, Qt::white);
    root->setPalette(pal);
  }
  const ui::ColorScheme& scheme() const { return *ui::colorScheme(root.get()); }
  ui::ScopedVirtualClock clock;
  state::Container cells;
  std::unique_ptr<QWidget> root;
};

// A toggle in a box exactly as wide as its shape, as the standard density
// lays it out.
StartToggle* toggleIn(Host& h, QWidget** box) {
  *box = new QWidget(h.root.get());
  (*box)->setGeometry(100, 40, 88, 120);
  auto* toggle = new StartToggle(views::AppServices{h.cells}, 88, *box);
  toggle->setGeometry(0, 0, 88, 120);
  toggle->setState(true, false, false);
  h.root->show();
  h.clock->pumpUntilIdle();
  return toggle;
}

TEST(start_toggle_glass, the_shadow_lies_behind_the_box_with_room_for_all_of_it) {
  Host h(false);
  QWidget* box = nullptr;
  StartToggle* toggle = toggleIn(h, &box);
  QWidget* shadow = toggle->shadowView();
  ASSERT_TRUE(shadow);
  EXPECT_EQ(shadow->parentWidget(), h.root.get()) << "the box has no room for it";
  EXPECT_TRUE(shadow->isVisible());
  // The shape's box (88 x 88, centred) and 20 px all round.
  EXPECT_EQ(shadow->geometry(), QRect(100 - 20, 40 + 16 - 20, 88 + 40, 88 + 40));

  // Beside the box, level with the shape's middle, the shadow shows on both
  // sides; a move of the box takes it along.
  const QColor white(Qt::white);
  const auto at = [&](int x, int y) { return h.root->grab().toImage().pixelColor(x, y); };
  EXPECT_NE(at(100 - 3, 40 + 16 + 50), white);
  EXPECT_NE(at(100 + 88 + 2, 40 + 16 + 50), white);
  box->move(60, 40);
  EXPECT_EQ(shadow->geometry().topLeft(), QPoint(60 - 20, 40 + 16 - 20));

  // Disabled: no shadow at all.
  toggle->setState(false, false, false);
  h.clock->pumpUntilIdle();
  EXPECT_FALSE(shadow->isVisible());
}

TEST(start_toggle_glass, under_glass_the_shape_is_a_tinted_pane_with_the_morphs_outline) {
  for (bool glass : {false, true}) {
    Host h(glass);
    QWidget* box = nullptr;
    StartToggle* toggle = toggleIn(h, &box);
    ui::LiquidGlass* pane = toggle->glassPane();
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->isVisible(), glass);
    const QColor primary = h.scheme().primary.toQColor();
    // Near the middle of the shape, away from the icon.
    const QImage picture = toggle->grab().toImage();
    const QColor inside = picture.pixelColor(44, 16 + 12);
    if (!glass) {
      EXPECT_EQ(inside, primary) << "the shape's own fill";
      continue;
    }
    // The pane is the fill: without it the shape shows what lies behind.
    pane->hide();
    EXPECT_EQ(toggle->grab().toImage().pixelColor(44, 16 + 12), QColor(Qt::white)) << "no fill over the glass";
    pane->show();
    ASSERT_TRUE(pane->pane().layer());
    EXPECT_FALSE(pane->pane().layer()->program) << "no OpenGL here: the frost path";
    EXPECT_EQ(pane->glassStyle(), ui::LiquidGlassStyle::tinted(h.scheme(), h.scheme().primary));
    const ui::LiquidGlassShape shape = pane->currentShape();
    ASSERT_TRUE(std::holds_alternative<ui::LiquidGlassOutline>(shape));
    const QRectF outline = std::get<ui::LiquidGlassOutline>(shape).path->boundingRect();
    const QRectF expected = startMorphPathIn(toggle->progress(), QSizeF(88, 88)).boundingRect();
    EXPECT_NEAR(outline.width(), expected.width(), 0.5);
    EXPECT_NEAR(outline.left(), expected.left(), 0.5);

    // Running: the outline follows the morph to the cookie.
    toggle->setState(true, true, false);
    h.clock->pumpUntilIdle();
    const QRectF cookie = std::get<ui::LiquidGlassOutline>(pane->currentShape()).path->boundingRect();
    const QRectF cookieExpected = startMorphPathIn(1, QSizeF(88, 88)).boundingRect();
    EXPECT_NEAR(cookie.width(), cookieExpected.width(), 0.5);
  }
}

TEST(start_toggle_glass, the_status_colour_becomes_a_tinted_pane_among_glass_bar_buttons) {
  for (bool glass : {false, true}) {
    Host h(glass);
    auto* bar = new QWidget(h.root.get());
    new ui::TonalButtonTheme(bar, {false, glass, ui::TonalButtonSize::bar});
    h.cells.notifier(state::coreStatusProvider).setValue(CoreStatus::connected);
    auto* button = new CoreStatusButton(views::AppServices{h.cells}, bar);
    bar->resize(200, 48);
    button->resize(48, 48);
    h.root->show();
    h.clock->pumpUntilIdle();
    ASSERT_EQ(button->displayed(), CoreStatus::connected);
    EXPECT_EQ(button->onGlass(), glass);
    ui::LiquidGlass* pane = nullptr;
    for (QWidget* w : button->button()->findChildren<QWidget*>())
      if (auto* g = dynamic_cast<ui::LiquidGlass*>(w)) pane = g;
    ASSERT_EQ(pane != nullptr, glass);
    if (pane) {
      EXPECT_EQ(pane->glassStyle(), ui::LiquidGlassStyle::tinted(h.scheme(), h.scheme().successContainer()));
    }

    // Connecting has no colour of its own: no pane.
    h.cells.notifier(state::coreStatusProvider).setValue(CoreStatus::connecting);
    h.clock->pumpUntilIdle();
    EXPECT_EQ(button->displayed(), CoreStatus::connecting);
    EXPECT_FALSE(button->onGlass());
  }
}

}  // namespace
}  // namespace quorvex::pages
