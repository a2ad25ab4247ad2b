/*
 * Checks how the app changes theme: it keeps a picture of the old look, lays it over the views and
 * fades it out. Time comes from a virtual clock that the tests pump by hand: in the normal course
 * the first frame lets the views take the new look, the second starts the fade, and 200 ms later
 * the picture is released. Tests hold the picture through weak pointers, so an expired one proves
 * that it was freed. The last test covers how the app chooses between light and dark themes and
 * passes the choice to its content.
 */
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/ormell_app.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/theme_cross_fade.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <gtest/gtest.h>

#include <memory>

namespace quorvex::ui {
namespace {

using namespace std::chrono_literals;

// Fills itself with the primary colour of the theme in force.
class PrimaryFill : public View {
 public:
  // The result is dropped here and in dependenciesChanged: the call is made for its effect on the
  // view, and painting reads the colours through peek.
  PrimaryFill() { (void)Theme::of(this); }

 protected:
  void dependenciesChanged() override {
    (void)Theme::of(this);
    update();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Theme::peek(this)->colorScheme()->primary.toQColor());
  }
};

// Builds a new theme object on each call, even for a seed used before. That matters because a
// change of theme is recognised by object, not by looks.
ThemePtr themeOf(Argb seed) {
  return ThemeData::make({.colorScheme = seededColorScheme(Brightness::light, seed)});
}

struct FadeFixture {
  // Must stay the first member: it is then built before the app and destroyed after it, so the app
  // lives entirely under the virtual clock.
  ScopedVirtualClock clock;
  OrmellApp app;
  ThemePtr red = themeOf(0xFFE53935);
  ThemePtr blue = themeOf(0xFF1E88E5);

  FadeFixture() {
    // Set before the window is shown, so a test starts at rest in red with no fade under way.
    app.setTheme(red);
    app.setContent(new PrimaryFill());
    app.resize(120, 80);
    app.show();
  }
  ThemeCrossFade& fade() { return *app.crossFade(); }
  QRgb centre() { return app.grab().toImage().pixel(60, 40); }
};

TEST(ThemeCrossFade, SameObjectCapturesNothingNewObjectFades) {
  FadeFixture f;
  f.app.setTheme(f.red);
  EXPECT_FALSE(f.fade().hasPicture());
  f.app.setTheme(themeOf(0xFFE53935));  // same looks, new object: fades
  EXPECT_TRUE(f.fade().hasPicture());
  f.clock->pumpUntilIdle();
  EXPECT_FALSE(f.fade().hasPicture());
}

TEST(ThemeCrossFade, BlendsOldOverNewAndEndsOnTheNewLook) {
  FadeFixture f;
  const QColor red = f.red->colorScheme()->primary.toQColor(), blue = f.blue->colorScheme()->primary.toQColor();
  EXPECT_EQ(QColor(f.centre()), red);
  f.app.setTheme(f.blue);
  ASSERT_TRUE(f.fade().hasPicture());
  EXPECT_EQ(f.fade().pictureSize(), QSize(120, 80));
  EXPECT_EQ(QColor(f.centre()), red);  // the old look covers the new one at first
  // The views take the new look at the next frame, under the whole picture;
  // the fade starts after.
  f.clock->pump();
  EXPECT_DOUBLE_EQ(f.fade().oldLookShare(), 1.0);
  EXPECT_EQ(QColor(f.centre()), red);
  // Starts the fade with the picture still whole. 100 ms later half of it is left, and the next
  // 100 ms end it.
  f.clock->pump();
  f.clock->pump(100ms);
  EXPECT_NEAR(f.fade().oldLookShare(), 0.5, 0.01);
  const QColor mid(f.centre());
  EXPECT_NEAR(mid.red(), (red.red() + blue.red()) / 2, 3);
  EXPECT_NEAR(mid.blue(), (red.blue() + blue.blue()) / 2, 3);
  f.clock->pumpFor(100ms);
  EXPECT_FALSE(f.fade().hasPicture());
  EXPECT_FALSE(f.fade().isFading());
  EXPECT_EQ(QColor(f.centre()), blue);
}

TEST(ThemeCrossFade, TwoChangesHoldOnePictureAtATime) {
  FadeFixture f;
  f.app.setTheme(f.blue);
  const std::weak_ptr<const QPixmap> first = f.fade().picture();
  f.clock->pump();
  f.clock->pump();
  f.clock->pump(100ms);
  f.app.setTheme(themeOf(0xFF43A047));
  const std::weak_ptr<const QPixmap> second = f.fade().picture();
  EXPECT_TRUE(first.expired());
  ASSERT_FALSE(second.expired());
  // The second picture is the half-faded frame, and its fade runs in full.
  EXPECT_DOUBLE_EQ(f.fade().oldLookShare(), 1.0);
  f.clock->pump();
  f.clock->pump();
  // At 150 ms the picture is still there and at 200 ms it is gone. A fade that went on from the
  // first one's midpoint would have ended after 100.
  f.clock->pump(150ms);
  EXPECT_TRUE(f.fade().hasPicture());
  f.clock->pump(50ms);
  EXPECT_TRUE(second.expired());
}

TEST(ThemeCrossFade, ResizeMidFadeShowsOnlyTheNewLook) {
  FadeFixture f;
  f.app.setTheme(f.blue);
  f.clock->pump();
  f.clock->pump(50ms);
  const std::weak_ptr<const QPixmap> held = f.fade().picture();
  f.app.resize(160, 90);
  // The picture has the old size, so it is dropped in the resize itself, without waiting for a
  // frame.
  EXPECT_TRUE(held.expired());
  EXPECT_EQ(QColor(f.app.grab().toImage().pixel(80, 45)), f.blue->colorScheme()->primary.toQColor());
  f.clock->pumpUntilIdle();
  EXPECT_FALSE(f.fade().hasPicture());
}

// The picture is the window as last painted, not the views drawn again:
// what changed since that paint is not in it. Where something else of the
// window lies over the fade, or nothing was painted yet, the views are drawn.
TEST(ThemeCrossFade, PictureIsTheLastPaintedFrameUnlessCovered) {
  // Without a picture the colour is invalid, so a comparison fails instead of the test crashing on
  // a null pixmap.
  const auto pictureAt = [](ThemeCrossFade& fade, QPoint at) {
    const auto picture = fade.picture().lock();
    return picture ? QColor(picture->toImage().pixel(at)) : QColor();
  };
  const QColor green(0, 160, 0);
  const auto greenBox = [&](QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setAutoFillBackground(true);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, green);
    box->setPalette(palette);
    box->setGeometry(0, 0, 40, 40);
    box->show();
    return box;
  };
  {
    FadeFixture f;
    QCoreApplication::processEvents();  // exposed and painted
    const QColor red = f.red->colorScheme()->primary.toQColor();
    // Shown inside the views after the last paint: not yet on screen.
    PrimaryFill* fill = nullptr;
    // Not a Q_OBJECT class: found by its dynamic type.
    for (QWidget* w : f.app.crossFade()->findChildren<QWidget*>())
      if (auto* p = dynamic_cast<PrimaryFill*>(w); p && !fill) fill = p;
    ASSERT_NE(fill, nullptr);
    greenBox(fill);
    f.app.setTheme(f.blue);
    // Point (10, 10) lies inside the 40 × 40 box: drawing the views again would have given green,
    // so red shows that the painted frame was used.
    EXPECT_EQ(pictureAt(f.fade(), QPoint(10, 10)), red);
    EXPECT_EQ(f.fade().pictureSize(), QSize(120, 80));
  }
  {
    ScopedVirtualClock clock;
    QWidget window;
    window.resize(120, 80);
    // The app is a child here, so the green box can be its sibling and cover it without belonging
    // to the faded views.
    auto* app = new OrmellApp(&window);
    const ThemePtr red = themeOf(0xFFE53935);
    app->setTheme(red);
    app->setContent(new PrimaryFill());
    app->setGeometry(0, 0, 120, 80);
    greenBox(&window)->raise();  // over the fade
    window.show();
    QCoreApplication::processEvents();
    app->setTheme(themeOf(0xFF1E88E5));
    // The window shows green at this point. Taking that would fade the box along with the theme,
    // so the views are drawn instead and give red.
    EXPECT_EQ(pictureAt(*app->crossFade(), QPoint(10, 10)), red->colorScheme()->primary.toQColor());
    clock->pumpUntilIdle();
  }
  {
    FadeFixture f;  // shown, never painted
    f.app.setTheme(f.blue);
    EXPECT_EQ(pictureAt(f.fade(), QPoint(60, 40)), f.red->colorScheme()->primary.toQColor());
  }
}

TEST(ThemeCrossFade, NoPictureWithReducedMotionOrHiddenWindow) {
  {
    FadeFixture f;
    new Scope<MediaSettings>(&f.app, std::make_shared<const MediaSettings>(MediaSettings{true, 1.0, false}));
    f.app.setTheme(f.blue);
    EXPECT_FALSE(f.fade().hasPicture());
    // No frame has been pumped: with motion reduced the new look shows at once.
    EXPECT_EQ(QColor(f.centre()), f.blue->colorScheme()->primary.toQColor());
  }
  {
    FadeFixture f;
    f.app.hide();
    f.app.setTheme(f.blue);
    EXPECT_FALSE(f.fade().hasPicture());
  }
}

TEST(ThemeCrossFade, DisposingMidFadeReleasesThePicture) {
  ScopedVirtualClock clock;
  auto app = std::make_unique<OrmellApp>();
  app->setContent(new PrimaryFill());
  app->resize(50, 50);
  app->show();
  app->setTheme(themeOf(0xFF43A047));
  const std::weak_ptr<const QPixmap> held = app->crossFade()->picture();
  ASSERT_FALSE(held.expired());
  clock->pump();
  app.reset();
  EXPECT_TRUE(held.expired());
  // Running the clock on after the app is gone checks that no pending frame still reaches into it.
  clock->pumpUntilIdle();
}

TEST(OrmellApp, ChoosesThemeByModeAndPlatformBrightness) {
  ScopedVirtualClock clock;
  OrmellApp app;
  const ThemePtr light = themeOf(0xFF1E88E5);
  const ThemePtr dark = ThemeData::make({.colorScheme = seededColorScheme(Brightness::dark, 0xFF1E88E5)});
  app.setTheme(light);
  EXPECT_EQ(app.chosenTheme(), light);
  app.setPlatformBrightness(Brightness::dark);
  EXPECT_EQ(app.chosenTheme(), light);  // no dark theme given
  app.setDarkTheme(dark);
  EXPECT_EQ(app.chosenTheme(), dark);  // system mode follows the platform
  EXPECT_TRUE(app.lightSystemIcons());
  app.setThemeMode(ThemeMode::light);
  EXPECT_EQ(app.chosenTheme(), light);
  app.setPlatformBrightness(Brightness::light);
  // The platform was just set to light, so dark can come from the mode alone.
  app.setThemeMode(ThemeMode::dark);
  EXPECT_EQ(app.chosenTheme(), dark);
  auto* inside = new View();
  app.setContent(inside);
  EXPECT_EQ(Theme::peek(inside), dark);
  const auto selection = Scope<TextSelectionStyle>::maybeOf(inside);
  ASSERT_TRUE(selection);
  EXPECT_EQ(selection->cursorColor, dark->colorScheme()->primary);
  EXPECT_FLOAT_EQ(selection->selectionColor.alpha, 0.35f);
  EXPECT_FLOAT_EQ(textSelectionColorOf(*light->colorScheme()).alpha, 0.20f);
}

}  // namespace
}  // namespace quorvex::ui
