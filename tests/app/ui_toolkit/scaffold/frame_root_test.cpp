/*
 * Checks the effective text scale as a pure function, then a whole root inside a plain outer
 * widget that plays the platform. The fixture puts platform media settings on the outer widget,
 * the app below them, the frame levels in the app, and a small reader view as content. Tests
 * change a value at the app, the levels or the platform scope and look it up again from the
 * reader, so a pass shows that the value travelled down through the levels.
 */
#include "app/ui_toolkit/banners/banner.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/lists/scroll_behavior.h"
#include "app/ui_toolkit/ormell_app.h"
#include "app/ui_toolkit/scaffold/frame_root.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/theme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

namespace quorvex::ui {
namespace {

// Reads the Measure of its place, as list rows do.
class MeasureReader : public View {
 public:
  MeasureReader() = default;
  Measure* read() { return &MeasureScope::of(this); }
  int reads = 0;

 protected:
  void dependenciesChanged() override {
    // Counted before the check below, so a run with no MeasureScope above the view counts too.
    ++reads;
    if (MeasureScope::nearest(this)) (void)MeasureScope::of(this);
  }
};

TEST(RootTextScale, EffectiveFactorTable) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::optional<double> given;
    double platform, lo, hi, want;
  };
  // An unusable platform factor is replaced by 1.0 before clamping, not clamped itself: -2.0
  // within 0.0 to 1e9 would clamp to 0.0, yet 1.0 is wanted. A given 0.7 still obeys the bounds
  // and becomes 0.9.
  for (const Case c : {Case{std::nullopt, 1.2, 0.9, 1.1, 1.1}, Case{0.7, 1.2, 0.9, 1.1, 0.9},
                       Case{std::nullopt, 1.6, 0.8, 1.4, 1.4}, Case{0.5, 1.0, 0.8, 1.4, 0.8},
                       Case{std::nullopt, nan, 0.8, 1.4, 1.0}, Case{std::nullopt, 0.0, 0.8, 1.4, 1.0},
                       Case{std::nullopt, -2.0, 0.0, 1e9, 1.0}, Case{std::nullopt, 1.7, 0.0, 1e9, 1.7}}) {
    EXPECT_DOUBLE_EQ(effectiveTextScale(c.given, c.platform, c.lo, c.hi), c.want)
        << c.given.value_or(-1) << " " << c.platform;
  }
  // Bounds in the wrong order throw even though the platform factor of 1 is usable.
  EXPECT_THROW(effectiveTextScale(std::nullopt, 1, 1.2, 1.1), std::invalid_argument);
  OrmellApp app;
  EXPECT_THROW(app.setTextScaleBounds(2, 1), std::invalid_argument);
}

class FrameRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    outer = std::make_unique<QWidget>();
    MediaSettings platform;
    platform.textScale = 1.2;
    // The settings sit above the app, so the 1.2 reaches it as an inherited value rather than
    // through a setter.
    platformScope = new Scope<MediaSettings>(outer.get(), std::make_shared<const MediaSettings>(platform));
    app = new OrmellApp(outer.get());
    app->setGeometry(0, 0, 600, 400);
    levels = &FrameRoot::install(*app);
    reader = new MeasureReader();
    app->setContent(reader);
    outer->resize(600, 400);
    outer->show();
  }
  // Declared before outer, so it is destroyed after it: the widgets are torn down while the
  // virtual clock still exists.
  ScopedVirtualClock clock;
  std::unique_ptr<QWidget> outer;
  Scope<MediaSettings>* platformScope = nullptr;
  OrmellApp* app = nullptr;
  FrameRoot* levels = nullptr;
  MeasureReader* reader = nullptr;
};

TEST_F(FrameRootTest, PlatformFactorIsClampedAndAGivenOneWins) {
  app->setTextScaleBounds(0.9, 1.1);
  EXPECT_DOUBLE_EQ(app->textScaleFactor(), 1.1);
  EXPECT_DOUBLE_EQ(mediaSettingsOf(reader).textScale, 1.1);
  EXPECT_DOUBLE_EQ(reader->read()->textScale(), 1.1);
  app->setTextScale(0.7);
  EXPECT_DOUBLE_EQ(mediaSettingsOf(reader).textScale, 0.9);
  EXPECT_DOUBLE_EQ(reader->read()->textScale(), 0.9);
  // A change of the platform's factor is followed while none is given.
  app->setTextScale(std::nullopt);
  MediaSettings smaller;
  // 1.0 lies inside the 0.9 to 1.1 bounds and differs from both, so reading it back cannot be a
  // leftover clamped value.
  smaller.textScale = 1.0;
  platformScope->setValue(std::make_shared<const MediaSettings>(smaller));
  EXPECT_DOUBLE_EQ(reader->read()->textScale(), 1.0);
}

TEST_F(FrameRootTest, APlatformChangeAfterTheRootHasGoneReachesNothing) {
  // Deleting the app takes it out of outer's children, so outer does not delete it a second time.
  // The reader goes with it and must not be used below.
  delete app;
  app = nullptr;
  MediaSettings larger;
  larger.textScale = 1.5;
  platformScope->setValue(std::make_shared<const MediaSettings>(larger));  // no call into the gone root
  EXPECT_EQ(platformScope->dependantCount(), 0u);
}

TEST_F(FrameRootTest, ANewFactorOrTextLayoutMakesANewMeasureAndItsDependantsRerun) {
  Measure* first = reader->read();
  const int reads = reader->reads;
  app->setTextScale(1.0);  // a new factor
  Measure* second = reader->read();
  EXPECT_NE(first, second);
  EXPECT_GT(reader->reads, reads);
  const int again = reader->reads;
  // A theme that changes colours only lays texts out alike: the measures stay.
  app->setTheme(ThemeData::make({.colorScheme = seededColorScheme(Brightness::light, 0xFF43A047)}));
  EXPECT_EQ(reader->read(), second);
  // One with other fonts makes a fresh one, and its dependants run again.
  app->setTheme(ThemeData::make(
      {.colorScheme = seededColorScheme(Brightness::light, 0xFF43A047), .fontFamily = QString("Inter")}));
  // Seed and brightness repeat the previous theme, so the font family alone accounts for the new
  // measure.
  EXPECT_NE(reader->read(), second);
  EXPECT_GT(reader->reads, again);
  EXPECT_EQ(levels->measure().get(), reader->read());
}

TEST_F(FrameRootTest, SystemModeOnADarkPlatformWithoutADarkThemeUsesLight) {
  const ThemePtr light = ThemeData::make({.colorScheme = seededColorScheme(Brightness::light, 0xFF1E88E5)});
  app->setTheme(light);
  app->setThemeMode(ThemeMode::system);
  app->setPlatformBrightness(Brightness::dark);
  EXPECT_EQ(app->chosenTheme(), light);
  EXPECT_EQ(Theme::peek(reader), light);
  EXPECT_FALSE(app->lightSystemIcons());  // dark icons on the light theme
}

TEST_F(FrameRootTest, GlassIsOnExactlyWhenAQualityIsGivenAndBannersAreReachable) {
  EXPECT_FALSE(LiquidGlassScope::of(reader));
  // A quality is reported even while glass is off, so it cannot serve as the on/off test.
  EXPECT_EQ(LiquidGlassScope::qualityOf(reader), LiquidGlassQuality::standard);
  ASSERT_TRUE(levels->glassHost());
  EXPECT_FALSE(levels->glassHost()->glassEnabled());
  levels->setGlassQuality(LiquidGlassQuality::ultra);
  EXPECT_TRUE(LiquidGlassScope::of(reader));
  EXPECT_EQ(LiquidGlassScope::qualityOf(reader), LiquidGlassQuality::ultra);
  EXPECT_TRUE(levels->glassHost()->glassEnabled());

  BannerHost* host = BannerHost::maybeOf(reader);
  ASSERT_TRUE(host);
  EXPECT_FALSE(host->stacked());
  levels->setStackedBanners(true);
  // Checked on the host fetched earlier: the switch changes the existing host and does not replace
  // it.
  EXPECT_TRUE(host->stacked());
  EXPECT_EQ(BannerHost::maybeOf(app), nullptr);  // nothing above the host finds it
  EXPECT_TRUE(ScrollConfiguration::nearest(reader));
}

TEST_F(FrameRootTest, AppBuilderWrapsTheContent) {
  QWidget* wrapper = nullptr;
  // The builder has to put the child into its wrapper itself. It is set before the new content,
  // which then passes through it.
  levels->setAppBuilder([&](QWidget*, QWidget* child) {
    wrapper = new QWidget();
    child->setParent(wrapper);
    return wrapper;
  });
  auto* inner = new MeasureReader();
  app->setContent(inner);
  ASSERT_TRUE(wrapper);
  EXPECT_EQ(inner->parentWidget(), wrapper);
  EXPECT_TRUE(BannerHost::maybeOf(inner));
}

}  // namespace
}  // namespace quorvex::ui
