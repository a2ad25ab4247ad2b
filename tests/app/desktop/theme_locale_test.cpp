/*
 * Checks the values that shape the look of the app and the managers that bring locale and view
 * size into state. The theme tests call pure functions or read a provider built on watchAppTheme,
 * and compare pointers to see whether a theme was made anew. The manager tests move the virtual
 * clock, because locale and size are published only after the frame. The last test paints a real
 * widget and looks at its pixels.
 */
#include "app/manager/app_env_manager.h"
#include "app/manager/theme_manager.h"

#include "app/providers/state/loaded_locale.h"
#include "app/providers/state/runtime_cells.h"
#include "tests/app/desktop/desktop_fixture.h"

#include <QWidget>

namespace quorvex::testing {
namespace {

TEST(ThemeValues, TopInsetCorrectionAndLocaleOrder) {
  // An inset of 300 against 800 is taken as wrong and replaced by 20, while 200 is kept as it is.
  EXPECT_EQ(correctedTopInset(800, 300), 20);
  EXPECT_EQ(correctedTopInset(800, 200), 200);
  // The chosen locale leads and the system's follow in their order. Without a choice only the
  // system's remain.
  const auto locales = appThemeLocales(std::string("fr"), {"de-DE", "en-US"});
  ASSERT_EQ(locales.size(), 3u);
  EXPECT_EQ(locales[0].language(), QLocale::French);
  EXPECT_EQ(locales[1].language(), QLocale::German);
  EXPECT_EQ(appThemeLocales(std::nullopt, {"en-US"}).size(), 1u);
}

TEST(ThemeValues, TheDesktopsTextScaleLessWhatQtScalesAlready) {
  struct Case {
    double factor;
    bool fromX;
    double ratio;
    double scale;
  };
  // Only a factor that came from X is divided by the pixel ratio: 2.5 / 2.0 leaves 1.25 for the
  // text, and 1.25 / 1.25 leaves 1.0. A ratio of 0 is not divided by, so 1.5 stays, and a factor
  // of 0 becomes 1.0.
  const Case cases[] = {
      {1.25, false, 1.0, 1.25},  // a desktop setting: text only
      {1.25, false, 2.0, 1.25},  // the window's density is another matter
      {1.25, true, 1.25, 1.0},   // Xft.dpi 120, which Qt made the pixel ratio
      {1.25, true, 1.0, 1.25},   // Qt left it: the text takes it
      {2.5, true, 2.0, 1.25},    // a 2x screen with larger text
      {0.0, false, 1.0, 1.0},
      {1.5, true, 0.0, 1.5},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(appTextScaleOf(c.factor, c.fromX, c.ratio), c.scale) << c.factor;
}

struct ThemeCellTest : DesktopFixture {
  std::unique_ptr<state::Provider<ui::ThemePtr>> theme = std::make_unique<state::Provider<ui::ThemePtr>>(
      "testTheme", [](state::Ref& ref) { return watchAppTheme(ref, state::Brightness::dark); });
  void setLocale(std::optional<std::string> l) {
    edit(state::appSettingProvider, [l](AppSettingProps p) {
      p.locale = l;
      return p;
    });
  }
};

TEST_F(ThemeCellTest, TheSameThemeUntilAnInputChanges) {
  // Kept until the end of the test, so the theme cell has a listener between the reads.
  auto sub = container->listen(*theme, [](const auto*, const auto&) {});
  const ui::ThemePtr first = container->read(*theme);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->elevatedColorScheme());  // dark: the raised surfaces
  // The view's size is no input of the theme, so the very same object has to come back.
  edit(state::viewSizeProvider, [](state::ViewSize) { return state::ViewSize{640, 480}; });
  EXPECT_EQ(container->read(*theme), first);
  setLocale("fr");
  const ui::ThemePtr french = container->read(*theme);
  EXPECT_NE(french, first);
  setLocale(std::nullopt);
  EXPECT_NE(container->read(*theme), french);
}

TEST_F(DesktopFixture, LocaleIsPublishedAfterTheFrameAndAQuickerChangeWins) {
  LocaleManager manager(*container);
  // Both calls fall before the frame, so nothing is published yet, and the later "fr" replaces the
  // waiting "en".
  manager.localeSeen(l10n::Locale{"en", "", {}});
  manager.localeSeen(l10n::Locale{"fr", "", {}});
  EXPECT_EQ(container->read(state::loadedLocaleProvider), std::nullopt);
  vs.advance(Duration(1));
  ASSERT_TRUE(container->read(state::loadedLocaleProvider));
  EXPECT_EQ(container->read(state::loadedLocaleProvider)->languageCode, "fr");
}

TEST_F(DesktopFixture, TheViewsSizeReachesTheStateAfterTheFrame) {
  QWidget view;
  ThemeManager manager(*container, &view);
  // The resize comes after the manager was made, so the size has to reach it from the widget's own
  // changes.
  view.resize(800, 600);
  view.show();
  settle();
  vs.advance(Duration(1));
  EXPECT_EQ(container->read(state::viewSizeProvider), (state::ViewSize{800, 600}));
}

}  // namespace
}  // namespace quorvex::testing

namespace quorvex::testing {
namespace {

TEST(SafeModeRibbon, DrawnAcrossTheTopRightCornerOnlyInSafeMode) {
  for (bool safe : {false, true}) {
    state::Container c(std::vector<state::Container::Override>{{&state::safeModeProvider, [safe] { return std::any(safe); }}});
    QWidget window;
    window.resize(400, 300);
    // A known background, so that a pixel without the band is plain white.
    window.setStyleSheet("background: #ffffff");
    AppEnvManager manager(c, &window);
    window.show();
    EXPECT_EQ(manager.ribbonShown(), safe);
    const QImage shot = window.grab().toImage();
    // Pictures for the eye are saved only when the variable names a folder. The checks do not
    // depend on them.
    if (const char* dir = std::getenv("QV_DESKTOP_SHOTS")) shot.save(QString("%1/ribbon_%2.png").arg(dir).arg(safe));
    // The band's red crosses the corner's diagonal; the far corner stays white.
    const QColor onBand = shot.pixelColor(400 - 28, 44);
    // Comparing with the flag tests both ways: red has to be there in safe mode and absent without
    // it.
    EXPECT_EQ(onBand.red() > 150 && onBand.green() < 120, safe) << onBand.name().toStdString();
    EXPECT_EQ(shot.pixelColor(10, 290), QColor(Qt::white));
  }
}

}  // namespace
}  // namespace quorvex::testing
