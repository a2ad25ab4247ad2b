// The theme screens on the virtual frame clock: the live preview's page
// moves, the text-scale drag, the font sheet's reveal queue, the
// miniature's bar cells and the items writing their settings.
#include "app/common/scheduler.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/common/system_fonts.h"
#include "app/models/app_settings.h"
#include "app/pages/tools/theme/font_family_view.h"
#include "app/pages/tools/theme/palette.h"
#include "app/pages/tools/theme/primary_color.h"
#include "app/pages/tools/tools_parts.h"
#include "app/ui_toolkit/popups/context_menu_region.h"
#include "app/ui_toolkit/text_input/text_field.h"
#include "tests/support/find_view.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/screen_host.h"
#include "app/pages/tools/theme/theme_items.h"
#include "app/providers/state/settings_cells.h"
#include "app/providers/state/theme_values.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/navigator/route_motion_hold.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/surface_level.h"

#include <QImage>
#include <QPainter>
#include "app/ui_toolkit/values/slider.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace quorvex::pages {
namespace {

class ThemeScreens : public testing_support::ScreenTest {
 protected:
  testing_support::ScreenHostOptions hostOptions() const override { return {.measure = true}; }
  void SetUp() override {
    FontLabel::resetForTests();
    ScreenTest::SetUp();
  }
  void TearDown() override {
    ScreenTest::TearDown();
    FontLabel::resetForTests();
  }
  void editApp(std::function<void(AppSettingProps&)> f) {
    cells.notifier(state::appSettingProvider).update([&](const AppSettingProps& a) {
      AppSettingProps n = a;
      f(n);
      return n;
    });
  }
  void editTheme(std::function<void(ThemeProps&)> f) {
    cells.notifier(state::themeSettingProvider).update([&](const ThemeProps& t) {
      ThemeProps n = t;
      f(n);
      return n;
    });
  }

  state::Container cells;
};

TEST_F(ThemeScreens, PreviewSelectsOverlapAndFollowsTheTabAnimation) {
  editApp([](AppSettingProps& a) { a.tabAnimation = TabAnimation::slide; });
  auto* preview = new ThemeLivePreview(views::AppServices{cells}, home);
  preview->setGeometry(0, 0, 400, 380);
  preview->show();
  settle();
  preview->select(0);  // the page shown: nothing moves
  EXPECT_FALSE(preview->previousPage());

  preview->select(2);
  frame();
  frame();
  EXPECT_EQ(preview->previousPage(), std::optional<int>(0));
  preview->select(1);  // restarts from the first call's target
  EXPECT_EQ(preview->previousPage(), std::optional<int>(2));
  EXPECT_EQ(preview->currentSpec().progress, 0);
  settle();
  EXPECT_EQ(preview->page(), 1);
  EXPECT_FALSE(preview->previousPage());
  EXPECT_EQ(preview->currentSpec().progress, 1);

  // A new tab animation moves one page on with it, 220 ms for a fade.
  editApp([](AppSettingProps& a) { a.tabAnimation = TabAnimation::fade; });
  vs.runUntilIdle();
  EXPECT_EQ(preview->page(), 2);
  EXPECT_EQ(preview->slide().duration(), std::chrono::milliseconds(220));
  EXPECT_EQ(preview->currentSpec().tabAnimation, TabAnimation::fade);
  settle();
  // From tools the next page is the dashboard.
  preview->select(3);
  settle();
  editApp([](AppSettingProps& a) { a.tabAnimation = TabAnimation::slide; });
  settle();
  EXPECT_EQ(preview->page(), 0);

  // A bar change cross-fades; a colour change blends.
  editApp([](AppSettingProps& a) { a.floatingNavigationBar = !a.floatingNavigationBar; });
  vs.runUntilIdle();
  EXPECT_TRUE(preview->crossFading());
  editTheme([](ThemeProps& t) { t.primaryColor = 0xFF34C759; });
  vs.runUntilIdle();
  EXPECT_TRUE(preview->blending());
  settle();
  EXPECT_FALSE(preview->crossFading());
  EXPECT_EQ(*preview->currentSpec().scheme,
            *cells.read(state::genColorSchemeProvider(
                state::SchemeRequest{cells.read(state::currentBrightnessProvider), std::nullopt, std::nullopt})));
}

TEST_F(ThemeScreens, BarCellsAreTappableOnlyWithOnSelect) {
  MiniScreenSpec spec;
  spec.scheme = ui::colorScheme(home);
  std::vector<int> taps;
  auto* plain = new MiniScreen(spec, nullptr, home);
  auto* live = new MiniScreen(spec, [&](int i) { taps.push_back(i); }, home);
  for (auto* m : {plain, live}) {
    m->setGeometry(0, 0, 168, 317);
    m->show();
  }
  const theme::MiniGeometry g = theme::miniGeometry(QSizeF(168, 317), true);
  auto click = [](QWidget* w, QPointF at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(w, &release);
  };
  // Between the icon and the label row of the third cell.
  const QPointF third(g.bar.left() + 2.5 * g.bar.width() / 4, g.bar.center().y() + 0.2 * g.unit);
  click(plain, third);
  click(live, third);
  click(live, QPointF(10, 10));
  EXPECT_EQ(taps, (std::vector<int>{2}));
  MiniScreenSpec moved = spec;
  EXPECT_FALSE(miniScreenChanged(spec, moved));
  moved.progress = 0.5;
  EXPECT_TRUE(miniScreenChanged(spec, moved));
  moved = spec;
  moved.scheme = std::make_shared<const ui::ColorScheme>(*spec.scheme);  // equal by value
  EXPECT_FALSE(miniScreenChanged(spec, moved));
}

TEST_F(ThemeScreens, TextScaleDragStoresOnlyOnRelease) {
  editTheme([](ThemeProps& t) { t.textScale = TextScale{true, 1.0}; });
  std::vector<double> stored;
  auto watch = cells.listenSelect(
      state::themeSettingProvider, [](const ThemeProps& t) { return t.textScale.scale; },
      [&](const double*, const double& s) { stored.push_back(s); });
  auto* item = new TextScaleFactorItem(views::AppServices{cells}, home);
  item->setGeometry(0, 0, 400, 300);
  item->show();
  settle();
  EXPECT_FALSE(item->resetShown());
  for (double v : {1.05, 1.10, 1.15, 1.20, 1.25}) {
    item->dragTo(v);
    EXPECT_EQ(item->badgeText(), QString::number(std::lround(v * 100)) + "%");
  }
  settle();
  EXPECT_TRUE(stored.empty());
  EXPECT_DOUBLE_EQ(cells.read(state::themeSettingProvider).textScale.scale, 1.0);
  item->dragEnd(1.25);
  settle();
  EXPECT_EQ(stored, (std::vector<double>{1.25}));
  EXPECT_FALSE(item->pendingScale());
  EXPECT_TRUE(item->resetShown());
  item->chooseCustom(false);
  settle();
  EXPECT_DOUBLE_EQ(cells.read(state::themeSettingProvider).textScale.scale, 1.25);
  EXPECT_FALSE(item->slider()->sliderEnabled());
  item->dragTo(1.3);  // following the system: the slider does nothing
  EXPECT_FALSE(item->pendingScale());
  item->chooseCustom(true);
  settle();
  item->reset();
  settle();
  EXPECT_EQ(cells.read(state::themeSettingProvider).textScale, (TextScale{true, 1.0}));
  EXPECT_FALSE(item->resetShown());
}

TEST_F(ThemeScreens, FontSheetRevealsOneFamilyPerFrameAfterItsTransition) {
  const auto previous = systemFontFamiliesReader();
  systemFontFamiliesReader() = []() -> Task<std::vector<std::string>> {
    return Task<std::vector<std::string>>::fromValue({"Alpha", "Beta", "Gamma", "Delta"});
  };
  editTheme([](ThemeProps& t) { t.fontFamily = "Not Installed"; });
  FontFamilyView* view = nullptr;
  detach(ui::pushPage(home, [&]() -> QWidget* {
    view = new FontFamilyView(views::AppServices{cells});
    return view;
  }));
  // While the page slides in, nothing is revealed.
  std::size_t moving = 0;
  for (std::size_t frames = 0; frames < 60 && (!view || ui::isRouteMoving(view) || ui::isRouteArriving(view)); ++frames) {
    EXPECT_TRUE(FontLabel::shownFamilies().empty()) << frames;
    frame();
    ++moving;
  }
  EXPECT_GT(moving, 3u);
  ASSERT_TRUE(view);
  ASSERT_TRUE(view->installed());
  EXPECT_EQ(*view->installed(), (std::vector<QString>{"Alpha", "Beta", "Gamma", "Delta"}));
  std::size_t last = FontLabel::shownFamilies().size();
  EXPECT_LE(last, 1u);
  for (int i = 0; i < 12; ++i) {
    frame();
    const std::size_t now = FontLabel::shownFamilies().size();
    EXPECT_LE(now, last + 1);
    last = now;
  }
  EXPECT_EQ(FontLabel::shownFamilies(), (std::set<QString>{"Alpha", "Beta", "Gamma", "Delta"}));
  // Each family's name is set in its own face, though its row styles the
  // label's slot too.
  std::set<QString> faces;
  for (QWidget* w : view->findChildren<QWidget*>())
    if (auto* label = dynamic_cast<FontLabel*>(w))
      for (QWidget* text : label->findChildren<QWidget*>())
        if (dynamic_cast<ui::View*>(text) && ui::DefaultTextStyle::of(text).fontFamily == label->family())
          faces.insert(label->family());
  EXPECT_EQ(faces, (std::set<QString>{"Alpha", "Beta", "Gamma", "Delta"}));
  // A family not installed marks no row.
  for (std::size_t s = 0; s < 2; ++s)
    for (std::size_t i = 0; i < 4; ++i) EXPECT_FALSE(view->sheet()->rowSelected(s, i));
  // Picking stores the name; "Default" stores none.
  view->sheet()->pick(1);
  EXPECT_EQ(cells.read(state::themeSettingProvider).fontFamily, std::optional<std::string>("Alpha"));
  view->sheet()->pick(0);
  EXPECT_EQ(cells.read(state::themeSettingProvider).fontFamily, std::nullopt);
  systemFontFamiliesReader() = previous;
}

// A symbol face draws letters as its symbols, and a face without the
// name's letters leaves them to other fonts: neither reads in itself.
TEST(FontNames, ReadInTheirFaceOnlyWhenTheFaceDrawsEveryLetter) {
  const auto latin = [](char32_t c) { return c < 0x80; };
  const auto none = [](char32_t) { return false; };
  EXPECT_TRUE(nameReadsInFace(false, "DejaVu Sans", latin));
  EXPECT_FALSE(nameReadsInFace(true, "Standard Symbols PS", latin));
  EXPECT_FALSE(nameReadsInFace(false, "Noto Color Emoji", none));
  EXPECT_FALSE(nameReadsInFace(false, QString::fromUtf8("Zeichen Ü"), latin));
  EXPECT_TRUE(nameReadsInFace(false, "   ", none)) << "blanks are not drawn";
  // A family not installed is judged by nothing it lacks: it reads as it stands.
  EXPECT_EQ(fontSampleFor("No Such Family Installed"), std::nullopt);
}

// A symbol family's row names it in the row's face and shows a sample in
// the family's face beside the name.
TEST_F(ThemeScreens, FontSheetNamesASymbolFamilyBesideASampleInIt) {
  const auto previousReader = systemFontFamiliesReader();
  const auto previousSample = fontSampleOf();
  systemFontFamiliesReader() = []() -> Task<std::vector<std::string>> {
    return Task<std::vector<std::string>>::fromValue({"Alpha", "Symbols", "Blank"});
  };
  fontSampleOf() = [](const QString& family) -> std::optional<QString> {
    if (family == "Symbols") return QStringLiteral("AaBb");
    if (family == "Blank") return QString();
    return std::nullopt;
  };
  auto* view = new FontFamilyView(views::AppServices{cells}, home);
  view->setGeometry(0, 0, 400, 700);
  view->show();
  for (int i = 0; i < 20; ++i) frame();
  ASSERT_TRUE(view->installed());
  std::vector<FontSampleLabel*> samples = testing_support::findViews<FontSampleLabel>(view);
  ASSERT_EQ(samples.size(), 1u);
  FontSampleLabel* row = samples[0];
  std::vector<ui::StyledText*> names = testing_support::findViews<ui::StyledText>(row->name());
  ASSERT_EQ(names.size(), 1u);
  ui::StyledText* name = names[0];
  EXPECT_EQ(name->text().toStdString(), "Symbols");
  EXPECT_FALSE(ui::DefaultTextStyle::of(name).fontFamily == QStringLiteral("Symbols"));
  EXPECT_TRUE(row->sample()->isShown());
  std::vector<ui::StyledText*> sampleTexts = testing_support::findViews<ui::StyledText>(row->sample());
  ASSERT_EQ(sampleTexts.size(), 1u);
  EXPECT_EQ(sampleTexts[0]->text().toStdString(), "AaBb");
  EXPECT_TRUE(ui::DefaultTextStyle::of(sampleTexts[0]).fontFamily == QStringLiteral("Symbols"));
  // Side by side, the sample after the name, both within the row.
  EXPECT_GT(row->name()->width(), 0);
  EXPECT_GE(row->sample()->x(), row->name()->geometry().right());
  EXPECT_GT(row->sample()->width(), 0);
  EXPECT_LE(row->sample()->geometry().right(), row->width());
  // Alpha reads in itself; Blank has nothing to show but its name.
  std::set<QString> labelled;
  for (FontLabel* l : testing_support::findViews<FontLabel>(view)) labelled.insert(l->family());
  EXPECT_EQ(labelled, (std::set<QString>{"Alpha", "Symbols"}));
  delete view;
  systemFontFamiliesReader() = previousReader;
  fontSampleOf() = previousSample;
}

TEST_F(ThemeScreens, ItemsWriteTheirFieldAndRebuild) {
  auto items = themeItems(views::AppServices{cells});
  ASSERT_GE(items.size(), 9u);
  EXPECT_TRUE(dynamic_cast<ThemeLivePreview*>(items[0]));
  EXPECT_TRUE(dynamic_cast<TextScaleFactorItem*>(items.back()));
  auto* mode = dynamic_cast<ThemeItem*>(items[1]);
  auto* black = dynamic_cast<ThemeItem*>(items[2]);
  ASSERT_TRUE(mode && black);
  for (QWidget* w : items) {
    w->setParent(home);
    w->setGeometry(0, 0, 400, 300);
  }
  settle();
  auto groupOf = [&](ThemeItem* item) { return testing_support::findViews<PreviewChoiceGroupBase>(item).at(0); };
  editTheme([](ThemeProps& t) { t.themeMode = ThemeMode::system; });
  settle();
  EXPECT_EQ(groupOf(mode)->selectedRow(), std::optional<std::size_t>(0));
  EXPECT_TRUE(groupOf(mode)->thumb(0)->picture().second.has_value());
  groupOf(mode)->tap(2);
  settle();
  EXPECT_EQ(cells.read(state::themeSettingProvider).themeMode, ThemeMode::dark);
  EXPECT_EQ(groupOf(mode)->selectedRow(), std::optional<std::size_t>(2));
  // Pure black thumbnails are dark in light mode too.
  editTheme([](ThemeProps& t) { t.themeMode = ThemeMode::light; });
  settle();
  EXPECT_TRUE(groupOf(black)->thumb(0)->picture().first.scheme->isDark());
  groupOf(black)->tap(1);
  settle();
  EXPECT_TRUE(cells.read(state::themeSettingProvider).pureBlack);
  EXPECT_EQ(groupOf(black)->selectedRow(), std::optional<std::size_t>(1));
  for (QWidget* w : items) delete w;
}

// ---- the colour picker ----

TEST_F(ThemeScreens, PaletteGridEdgeAndHueThroughGreys) {
  ColorValue color(ui::Color::fromArgb(0xFF007AFF));
  auto* palette = new Palette(&color, PaletteMode::grid, home);
  palette->setGeometry(0, 0, 360, 600);
  palette->show();
  settle();
  auto* grid = dynamic_cast<ColorGrid*>(palette->picker());
  ASSERT_TRUE(grid);
  EXPECT_NEAR(grid->height(), 300, 1);
  // The outer edge picks the last cell, not one beyond.
  grid->pointerDown(QPointF(grid->width(), grid->height()));
  EXPECT_EQ(color.value(), gridRows()[9][11]);
  grid->pointerDown(QPointF(grid->width() + 40, -10));
  EXPECT_EQ(color.value(), gridRows()[0][11]);
  EXPECT_EQ(selectedGridCell(color.value()), (GridPick{0, 11}));
  // The selected cell's outline: white on the black cell, black on white.
  const double cell = grid->width() / 12.0;
  auto outlineAt = [&](int column) {
    const QImage shot = grid->grab().toImage();
    return QColor(shot.pixel(static_cast<int>(column * cell + 1), static_cast<int>(cell / 2)));
  };
  EXPECT_EQ(outlineAt(11), QColor(Qt::white));
  grid->pointerDown(QPointF(1, 1));
  EXPECT_EQ(color.value(), ui::kWhite);
  EXPECT_EQ(outlineAt(0), QColor(Qt::black));
  EXPECT_FALSE(countsAsLight(gridRows()[1][0]));
  EXPECT_TRUE(countsAsLight(gridRows()[9][0]));
  grid->pointerDown(QPointF(grid->width() + 40, -10));
  // A grey from the grid: the sliders open at hue 0.
  grid->pointerDown(QPointF(5.5 * grid->width() / 12, 1));
  const ui::Color grey = color.value();
  EXPECT_EQ(grey, gridRows()[0][5]);
  palette->setMode(PaletteMode::sliders);
  settle();
  auto* sliders = dynamic_cast<HsvSliders*>(palette->picker());
  ASSERT_TRUE(sliders);
  EXPECT_EQ(palette->hsv().hue, 0);
  EXPECT_EQ(sliders->valueText(0), QStringLiteral("0°"));
  // A hue set on a grey keeps the colour and survives a saturation move.
  sliders->change(0, 200);
  EXPECT_EQ(color.value(), grey);
  EXPECT_EQ(palette->hsv().hue, 200);
  sliders->change(1, 0.5);
  EXPECT_EQ(palette->hsv().hue, 200);
  EXPECT_EQ(palette->hsv().saturation, 0.5);
  EXPECT_EQ(color.value(), colorOfHsv({200, 0.5, hsvOf(grey).value}));
  EXPECT_EQ(sliders->valueText(1), QStringLiteral("50%"));
  // A colour written from outside takes the sliders along.
  color.setValue(ui::Color::fromArgb(0xFFFF0000));
  EXPECT_EQ(palette->hsv(), (Hsv{0, 1, 1}));
  delete palette;
}

// Through real mouse events, inside a scrolling list: the press picks at
// once and the drag keeps picking; the list does not move.
TEST_F(ThemeScreens, PickAreaTakesTheDragFromItsList) {
  ColorValue color(ui::Color::fromArgb(0xFF007AFF));
  Palette* palette = nullptr;
  auto* list = new ToolsList([] { return std::size_t(1); },
                             [&](std::size_t) -> QWidget* {
                               palette = new Palette(&color);
                               return new ToolsColumn({palette, new ToolsGap(900)});
                             },
                             home);
  list->setGeometry(0, 0, 360, 500);
  list->show();
  settle();
  ASSERT_TRUE(palette);
  QWidget* grid = palette->picker();
  const QPoint listTop = list->mapFromGlobal(grid->mapToGlobal(QPoint(0, 0)));
  auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, grid->mapToGlobal(at), Qt::LeftButton, buttons, {});
    QApplication::sendEvent(grid, &e);
    vs.runUntilIdle();
  };
  const double cell = grid->width() / 12.0;
  send(QEvent::MouseButtonPress, QPointF(cell * 2.5, cell * 3.5), Qt::LeftButton);
  EXPECT_EQ(color.value(), gridRows()[3][2]);
  // Straight down, far enough for a list to take a vertical drag.
  for (int i = 1; i <= 4; ++i) send(QEvent::MouseMove, QPointF(cell * 2.5, cell * (3.5 + i)), Qt::LeftButton);
  EXPECT_EQ(color.value(), gridRows()[7][2]);
  send(QEvent::MouseButtonRelease, QPointF(cell * 2.5, cell * 7.5), Qt::NoButton);
  settle();
  EXPECT_EQ(list->mapFromGlobal(grid->mapToGlobal(QPoint(0, 0))), listTop);
  delete list;
}

TEST_F(ThemeScreens, PaletteHeightFollowsTheModeOver250ms) {
  ColorValue color(ui::Color::fromArgb(0xFF34C759));
  auto* palette = new Palette(&color, PaletteMode::grid, home);
  palette->setGeometry(0, 0, 360, 600);
  palette->show();
  settle();
  const ui::BoxConstraints loose = ui::BoxConstraints::loose(QSizeF(360, 1e6));
  const double gridHeight = palette->measure(loose).height();
  // Grid and spectrum share one aspect ratio; the sliders panel is lower.
  palette->setMode(PaletteMode::spectrum);
  settle();
  EXPECT_EQ(palette->measure(loose).height(), gridHeight);
  palette->setMode(PaletteMode::sliders);
  for (int i = 0; i < 6; ++i) frame();
  const double mid = palette->measure(loose).height();
  settle();
  const double slidersHeight = palette->measure(loose).height();
  EXPECT_LT(slidersHeight, gridHeight - 20);
  EXPECT_LT(mid, gridHeight);
  EXPECT_GT(mid, slidersHeight);
  // The picker keeps its own full height; the palette's box clips it.
  EXPECT_NEAR(palette->picker()->height(), slidersHeight - (gridHeight - 300), 1);
  delete palette;
}

TEST_F(ThemeScreens, SpectrumEdgesGiveWhiteAndBlackUnderThePointer) {
  ui::Color picked = ui::kTransparent;
  auto* spectrum = new Spectrum(ui::Color::fromArgb(0xFF007AFF), [&](const ui::Color& c) { picked = c; }, home);
  spectrum->setGeometry(0, 0, 360, 300);
  spectrum->pointerDown(QPointF(90, -20));
  EXPECT_EQ(picked, ui::kWhite);
  spectrum->setColor(picked);
  EXPECT_EQ(spectrum->thumbPosition(), QPointF(0.25, 0));
  spectrum->pointerMove(QPointF(270, 400));
  EXPECT_EQ(picked, ui::kBlack);
  spectrum->setColor(picked);
  EXPECT_EQ(spectrum->thumbPosition(), QPointF(0.75, 1));
  // The right edge stays below hue 360.
  spectrum->pointerMove(QPointF(360, 150));
  EXPECT_NEAR(hslOf(picked).hue, 359.99, 0.5);
  EXPECT_GT(picked.red, picked.blue);
  // A colour from elsewhere moves the thumb to its own place.
  spectrum->setColor(colorOfHsl({120, 1, 0.5}));
  EXPECT_NEAR(spectrum->thumbPosition().x(), 1.0 / 3, 1e-6);
  EXPECT_NEAR(spectrum->thumbPosition().y(), 0.5, 1e-6);
  delete spectrum;
}

TEST_F(ThemeScreens, HexFieldTakesSixDigitsOnly) {
  std::vector<ui::Color> changes;
  auto* hex = new HexColorField(ui::Color::fromArgb(0xFF007AFF), [&](const ui::Color& c) { changes.push_back(c); }, home);
  hex->setGeometry(0, 0, 240, 48);
  settle();
  EXPECT_EQ(hex->text(), QStringLiteral("007AFF"));
  QLineEdit* edit = hex->field()->lineEdit();
  ASSERT_TRUE(edit);
  edit->selectAll();
  edit->insert(QStringLiteral("12ab5"));
  EXPECT_EQ(hex->text(), QStringLiteral("12AB5"));
  EXPECT_TRUE(changes.empty());
  edit->insert(QStringLiteral("z"));  // not a hex digit
  EXPECT_EQ(hex->text(), QStringLiteral("12AB5"));
  EXPECT_TRUE(changes.empty());
  edit->selectAll();
  edit->insert(QStringLiteral("#a1b2c3"));  // as pasted
  EXPECT_EQ(hex->text(), QStringLiteral("A1B2C3"));
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].toArgb(), 0xFFA1B2C3u);
  // The same colour from outside keeps the caret; another one replaces
  // the text.
  edit->setCursorPosition(2);
  hex->setColor(ui::Color::fromArgb(0xFFA1B2C3));
  EXPECT_EQ(edit->cursorPosition(), 2);
  hex->setColor(ui::Color::fromArgb(0x80FF2D55));
  EXPECT_EQ(hex->text(), QStringLiteral("FF2D55"));
  EXPECT_EQ(edit->cursorPosition(), 6);
  delete hex;
}

// ---- the colour item ----

TEST_F(ThemeScreens, SwatchesSelectAndShowTheReset) {
  editTheme([](ThemeProps& t) { t = ThemeProps::defaultTheme(); });
  auto* item = new PrimaryColorItem(views::AppServices{cells}, home);
  item->setGeometry(0, 0, 400, 400);
  item->show();
  settle();
  EXPECT_FALSE(item->resetShown());
  const auto& swatches = item->swatches()->swatches();
  ASSERT_EQ(swatches.size(), 9u);  // the system swatch and the eight defaults
  EXPECT_FALSE(swatches[0]->color().has_value());
  EXPECT_TRUE(swatches[1]->selected());
  // Following the system: no primary colour, the system swatch carries the
  // ring and shows the platform's colour.
  state::setPlatformColors(cells, {0xFF112233, std::nullopt, 0xFF445566});
  swatches[0]->tap();
  settle();
  EXPECT_EQ(cells.read(state::themeSettingProvider).primaryColor, std::nullopt);
  EXPECT_TRUE(item->resetShown());
  const auto& after = item->swatches()->swatches();
  ASSERT_EQ(after.size(), 9u);
  EXPECT_TRUE(after[0]->selected());
  EXPECT_FALSE(after[1]->selected());
  EXPECT_EQ(after[0]->shownColor().toArgb(), 0xFF445566u);
  EXPECT_EQ(after[0]->ring(), 1);
  EXPECT_EQ(after[1]->ring(), 0);
  // Palette swatches carry the edit and delete menu; the system one none.
  const auto menus = testing_support::findViews<ui::ContextMenuRegion>(item->swatches());
  ASSERT_EQ(menus.size(), 8u);
  for (auto* m : menus) EXPECT_TRUE(dynamic_cast<ColorSwatch*>(m->child())->color().has_value());
  EXPECT_EQ(after[1]->accessibleName(), QStringLiteral("#007AFF"));
  EXPECT_EQ(after[0]->accessibleName(), QStringLiteral("Follow system"));
  // The add button opens the sheet at the platform's accent while
  // following the system.
  QWidget* add = item->swatches()->addButton();
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(22, 22), add->mapToGlobal(QPointF(22, 22)), Qt::LeftButton,
                    Qt::LeftButton, {});
  QApplication::sendEvent(add, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(22, 22), add->mapToGlobal(QPointF(22, 22)), Qt::LeftButton,
                      Qt::NoButton, {});
  QApplication::sendEvent(add, &release);
  settle();
  ASSERT_TRUE(item->openSheet());
  EXPECT_EQ(item->openSheet()->controller().value().toArgb(), 0xFF112233u);
  EXPECT_EQ(item->openSheet()->preview()->hexField()->text(), QStringLiteral("112233"));
  nav->maybePop();
  settle();
  delete item;
}

TEST_F(ThemeScreens, DeleteAndResetAskFirst) {
  testing_support::RecordingDialogs dialogs;
  editTheme([](ThemeProps& t) { t = ThemeProps::defaultTheme(); });
  auto* item = new PrimaryColorItem(views::AppServices{cells, &dialogs}, home);
  item->setGeometry(0, 0, 400, 400);
  item->show();
  settle();
  // Declined: nothing changes.
  detach(item->handleDelete(0xFF007AFF));
  settle();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].body, QStringLiteral("Are you sure you want to delete this Color?"));
  EXPECT_TRUE(dialogs.messages[0].options.destructive);
  EXPECT_EQ(dialogs.messages[0].options.confirmText, std::optional<QString>(QStringLiteral("Delete")));
  EXPECT_EQ(cells.read(state::themeSettingProvider).primaryColors, ThemeProps::defaultTheme().primaryColors);
  // Deleting the selected blue follows the system; the swatch row loses it.
  dialogs.messageAnswer = true;
  detach(item->handleDelete(0xFF007AFF));
  settle();
  EXPECT_EQ(cells.read(state::themeSettingProvider).primaryColor, std::nullopt);
  ASSERT_EQ(item->swatches()->swatches().size(), 8u);
  EXPECT_TRUE(item->swatches()->swatches()[0]->selected());
  EXPECT_TRUE(item->resetShown());
  detach(item->handleReset());
  settle();
  EXPECT_EQ(dialogs.messages.back().body, QStringLiteral("Are you sure you want to reset?"));
  const ThemeProps props = cells.read(state::themeSettingProvider);
  EXPECT_EQ(props.primaryColor, std::optional<Int>(0xFF007AFF));
  EXPECT_EQ(props.primaryColors, ThemeProps::defaultTheme().primaryColors);
  EXPECT_FALSE(item->resetShown());
  delete item;
}

// The questions outlive an item closed while they are open: a yes given
// after that changes nothing.
TEST_F(ThemeScreens, AYesAfterTheItemHasGoneChangesNothing) {
  testing_support::RecordingDialogs dialogs;
  dialogs.holdAnswers = true;
  editTheme([](ThemeProps& t) { t = ThemeProps::defaultTheme(); });
  editTheme([](ThemeProps& t) { t.primaryColor = 0xFFFF2D55; });
  auto* item = new PrimaryColorItem(views::AppServices{cells, &dialogs}, home);
  item->show();
  settle();
  detach(item->handleDelete(0xFF007AFF));
  detach(item->handleReset());
  settle();
  ASSERT_EQ(dialogs.held.size(), 2u);
  delete item;
  for (auto& answer : dialogs.held) answer.complete(true);
  settle();
  const ThemeProps after = cells.read(state::themeSettingProvider);
  EXPECT_EQ(after.primaryColor, std::optional<Int>(0xFFFF2D55));
  EXPECT_EQ(after.primaryColors, ThemeProps::defaultTheme().primaryColors);
}

TEST_F(ThemeScreens, ConfirmAppliesOnlyAfterTheSheetHasClosed) {
  editTheme([](ThemeProps& t) { t = ThemeProps::defaultTheme(); });
  auto* item = new PrimaryColorItem(views::AppServices{cells}, home);
  item->setGeometry(0, 0, 400, 400);
  item->show();
  settle();
  const ui::Color before = currentAppScheme(cells)->primary;
  // The live preview paints in the app's scheme: its pixels tell when the
  // colour arrives.
  auto* preview = new ThemeLivePreview(views::AppServices{cells}, home);
  preview->setGeometry(420, 0, 240, 420);
  preview->show();
  settle();
  const QImage shownBefore = preview->grab().toImage();
  item->handleAdd();
  settle();
  CustomColorSheet* sheet = item->openSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->controller().value().toArgb(), 0xFF007AFFu);
  sheet->controller().setValue(ui::Color::fromArgb(0xFFFF8D28));
  sheet->confirm();
  // While the sheet slides away nothing has changed.
  for (int i = 0; i < 3; ++i) {
    frame();
    EXPECT_EQ(cells.read(state::themeSettingProvider).primaryColor, std::optional<Int>(0xFF007AFF));
    EXPECT_EQ(currentAppScheme(cells)->primary, before);
    EXPECT_EQ(preview->grab().toImage(), shownBefore);
  }
  settle();
  EXPECT_NE(preview->grab().toImage(), shownBefore);
  EXPECT_FALSE(item->openSheet());
  const ThemeProps props = cells.read(state::themeSettingProvider);
  EXPECT_EQ(props.primaryColor, std::optional<Int>(0xFFFF8D28));
  // Already in the palette: selected, not added again.
  EXPECT_EQ(props.primaryColors, ThemeProps::defaultTheme().primaryColors);
  EXPECT_NE(currentAppScheme(cells)->primary, before);
  delete preview;
  delete item;
}

TEST_F(ThemeScreens, SheetResultsNeverReachAGoneItem) {
  editTheme([](ThemeProps& t) { t = ThemeProps::defaultTheme(); });
  auto* item = new PrimaryColorItem(views::AppServices{cells}, home);
  item->setGeometry(0, 0, 400, 400);
  item->show();
  settle();
  // Leaving the sheet without Confirm changes nothing.
  item->handleEdit(0xFFFF2D55);
  settle();
  ASSERT_TRUE(item->openSheet());
  item->openSheet()->controller().setValue(ui::Color::fromArgb(0xFF123456));
  nav->maybePop();
  settle();
  EXPECT_FALSE(item->openSheet());
  EXPECT_EQ(cells.read(state::themeSettingProvider).primaryColors, ThemeProps::defaultTheme().primaryColors);
  // Confirmed after the item has gone: dropped.
  item->handleEdit(0xFFFF2D55);
  settle();
  CustomColorSheet* sheet = item->openSheet();
  ASSERT_TRUE(sheet);
  sheet->controller().setValue(ui::Color::fromArgb(0xFF123456));
  delete item;
  sheet->confirm();
  settle();
  EXPECT_EQ(cells.read(state::themeSettingProvider).primaryColors, ThemeProps::defaultTheme().primaryColors);
}

}  // namespace
}  // namespace quorvex::pages

namespace quorvex::pages {
namespace {

// Sampled pixels of painted miniatures: where the page stops, what shows
// under a floating bar and around a glass one.
TEST(MiniScreenPixels, BarsAndPages) {
  const auto scheme = ui::seededColorScheme(ui::Brightness::light, 0xFF007AFF);
  const QSizeF size(168, 317.33);
  auto shot = [&](bool floating, bool glass) {
    QImage image(QSize(168, 318), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    QPainter p(&image);
    paintMiniScreen(p, size, {scheme, floating, glass, 0, std::nullopt, 1, TabAnimation::slide});
    return image;
  };
  const QImage docked = shot(false, false), floating = shot(true, false), glass = shot(true, true);
  const QRgb page = ui::colorOf(ui::SurfaceLevel::page, *scheme).toQColor().rgb();
  const QRgb bar = ui::colorOf(ui::SurfaceLevel::card, *scheme).toQColor().rgb();
  const theme::MiniGeometry g = theme::miniGeometry(size, true);
  // The docked bar spans the bottom edge; the floating one leaves the page
  // around it.
  EXPECT_EQ(docked.pixel(2, 315), bar);
  EXPECT_EQ(floating.pixel(2, 315), page);
  // Under the bar's lower margin the floating page's card runs on; the
  // docked page has stopped at the bar.
  const int below = static_cast<int>(g.bar.bottom() + g.margin / 2);
  EXPECT_NE(floating.pixel(84, below), page);
  EXPECT_EQ(docked.pixel(84, below), bar);
  // Inside the glass bar, between two destinations: a tinted frosted copy,
  // neither the plain bar nor the page.
  const QPoint inside(static_cast<int>(g.bar.left() + g.bar.width() / 2), static_cast<int>(g.bar.top() + 3));
  EXPECT_NE(glass.pixel(inside), floating.pixel(inside));
  EXPECT_NE(glass.pixel(inside), page);
  // The shadow darkens just outside the bar and nowhere inside it.
  const QPoint under(inside.x(), static_cast<int>(g.bar.bottom() + 2));
  EXPECT_LT(qGray(glass.pixel(under)), qGray(page));
  const auto noShadow = [&] {
    QImage image(QSize(168, 318), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    ui::ColorScheme copy = *scheme;
    copy.shadow = ui::kTransparent;
    paintMiniScreen(p, size,
                    {std::make_shared<const ui::ColorScheme>(copy), true, true, 0, std::nullopt, 1, TabAnimation::slide});
    return image;
  }();
  EXPECT_EQ(glass.pixel(inside), noShadow.pixel(inside));
}

}  // namespace
}  // namespace quorvex::pages
