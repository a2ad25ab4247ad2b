/*
 * Tests the panel shown for an empty list, from its illustration up to the switcher that chooses
 * between content, empty, no-results, loading and blank views. The illustration is checked as
 * functions of entrance, index and time and as rendered pixels; the panel is checked for layout,
 * staggered entrance, scrolling and its link to a sheet. The switcher tests push new flags through
 * update() and read which view is current and which is leaving. Tests on the fixture share a
 * window and a virtual clock, and put scopes on the window before they build the widget that
 * depends on them.
 */
#include "app/ui_toolkit/expand/null_status.h"

#include "app/ui_toolkit/activity_presence.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/curves.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/navigator/deferred_push.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/sheets/sheet_model.h"
#include "app/ui_toolkit/sheets/sheet_scroll.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "tests/support/shown_sheet.h"

#include <QImage>
#include <QPainter>
#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>

namespace quorvex::ui {
namespace {

using namespace std::chrono_literals;
constexpr double kPiNs = 3.14159265358979323846;

// The glyph is the same either way, so the error flag alone decides between the two colours.
class TopicIllustration : public Illustration {
 public:
  explicit TopicIllustration(bool error) : error_(error) {}
  GlyphPtr glyph() const override { return Glyphs::search(); }
  bool isError() const override { return error_; }

 private:
  bool error_;
};

// A transparent ground lets two renders be compared pixel for pixel and leaves unpainted pixels at
// alpha 0. The painter ends before the image is returned, since an image should not be handed on
// with a painter still active on it.
QImage render(const IllustrationPicks& picks, QColor color, double t, int side = 160) {
  QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  paintIllustration(p, side, picks, searchIllustration()->glyph(), color, t);
  p.end();
  return img;
}

TEST(EmptyIllustration, EveryEntranceEndsOnTheSamePicture) {
  for (int shape = 0; shape < kIllustrationShapes; ++shape) {
    // Steps the layout by 3 for each shape and wraps at the layout count, so the combinations are
    // sampled and not all run.
    const int layout = (shape * 3) % kIllustrationLayouts;
    const QImage spin = render({IllustrationEntrance::spin, shape, layout}, QColor(0x33, 0x66, 0xcc), 1.0);
    for (auto e : {IllustrationEntrance::morph, IllustrationEntrance::orbit}) {
      // Exact equality is possible because the poses at 1.0 are exactly 1 or 0; a curve that ended
      // at 0.999 could already change edge pixels.
      EXPECT_EQ(render({e, shape, layout}, QColor(0x33, 0x66, 0xcc), 1.0), spin) << "shape " << shape;
    }
  }
  // Mid-entrance they differ from rest.
  EXPECT_NE(render({IllustrationEntrance::orbit, 0, 0}, Qt::blue, 0.3), render({IllustrationEntrance::orbit, 0, 0}, Qt::blue, 1.0));
}

TEST(EmptyIllustration, SeededPicksRepeatAndIndependentOnesDiffer) {
  std::mt19937 a(7), b(7);
  for (int i = 0; i < 5; ++i) {
    // Entrance, shape and layout all come from the generator passed in, so equal seeds must keep
    // agreeing over repeated picks and not just on the first.
    const auto pa = pickIllustration(a), pb = pickIllustration(b);
    EXPECT_EQ(pa.entrance, pb.entrance);
    EXPECT_EQ(pa.shape, pb.shape);
    EXPECT_EQ(pa.layout, pb.layout);
  }
  // Two illustrations on one generator draw their own picks: over a few
  // pairs not all pairs agree.
  std::mt19937 shared(11);
  // One pair may agree by chance, so the test fails only if all eight do. The fixed seed keeps the
  // outcome the same from run to run.
  int same = 0;
  for (int i = 0; i < 8; ++i) {
    const auto p = pickIllustration(shared), q = pickIllustration(shared);
    same += p.entrance == q.entrance && p.shape == q.shape && p.layout == q.layout;
  }
  EXPECT_LT(same, 8);
}

TEST(EmptyIllustration, ErrorIllustrationPaintsOnlyTheErrorColour) {
  const auto scheme = Theme::fallback()->colorScheme();
  QWidget host;
  new Theme(&host, Theme::fallback());
  const TopicIllustration error(true), plain(false);
  const QColor errorColor = illustrationColorOf(&host, error);
  EXPECT_EQ(errorColor, scheme->error.toQColor());
  EXPECT_EQ(illustrationColorOf(&host, plain), scheme->primary.toQColor());
  EXPECT_EQ(illustrationColorOf(&host, *searchIllustration()), scheme->primary.toQColor());
  for (int layout = 0; layout < kIllustrationLayouts; ++layout) {
    const QImage img = render({IllustrationEntrance::spin, layout % 4, layout}, errorColor, 1.0)
                           .convertToFormat(QImage::Format_ARGB32);
    // Counts the pixels that were judged, so a layout that paints nothing cannot pass by skipping
    // the checks.
    int painted = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QColor c = img.pixelColor(x, y);
        // Colours were stored multiplied by alpha in 8 bits. At alpha 64 one stored step becomes
        // about 4 after dividing it out, within the 6 allowed below; at alpha 20 it would be about
        // 13.
        if (c.alpha() < 64) continue;
        ++painted;
        // An ASSERT ends the test at the first wrong pixel, where an EXPECT could report
        // thousands.
        ASSERT_LE(std::abs(c.red() - errorColor.red()), 6) << x << "," << y;
        ASSERT_LE(std::abs(c.green() - errorColor.green()), 6);
        ASSERT_LE(std::abs(c.blue() - errorColor.blue()), 6);
      }
    EXPECT_GT(painted, 100);  // premultiplied rounding allows a few steps at low alpha
  }
}

TEST(EmptyIllustration, PosesAtRestAndOnTheWay) {
  for (auto e : {IllustrationEntrance::spin, IllustrationEntrance::morph, IllustrationEntrance::orbit}) {
    const IllustrationPose rest = illustrationPoseAt(e, 1.0);
    EXPECT_EQ(rest.shape.morph, 1.0);
    EXPECT_EQ(rest.shape.scale, 1.0);
    EXPECT_EQ(rest.shape.rotation, 0.0);
    EXPECT_EQ(rest.glyph.opacity, 1.0);
    EXPECT_EQ(rest.glyph.fill, 1.0);
    EXPECT_EQ(rest.glyph.offset, 0.0);
    EXPECT_EQ(rest.glyph.scale, 1.0);
    for (int i = 0; i < 4; ++i) {
      // Accents are staggered by index, so each index is checked to have finished its own run by
      // 1.0.
      const AccentPose a = accentPoseAt(e, i, 4, 1.0);
      EXPECT_EQ(a.visibility, 1.0);
      EXPECT_EQ(a.radial, 1.0);
      EXPECT_EQ(a.angle, 0.0);
      EXPECT_EQ(a.rotation, 0.0);
    }
  }
  // The spin shape starts at 0.6 turned back by π/3; the morph glyph sits
  // 0.14 low at first.
  EXPECT_DOUBLE_EQ(illustrationPoseAt(IllustrationEntrance::spin, 0).shape.scale, 0.6);
  EXPECT_DOUBLE_EQ(illustrationPoseAt(IllustrationEntrance::spin, 0).shape.rotation, -kPiNs / 3);
  EXPECT_DOUBLE_EQ(illustrationPoseAt(IllustrationEntrance::morph, 0).glyph.offset, 0.14);
  EXPECT_DOUBLE_EQ(illustrationPoseAt(IllustrationEntrance::orbit, 0).shape.scale, 0.3);
}

TEST(EmptyIllustration, SpinAndMorphAccentsOvershootTheirSize) {
  for (auto e : {IllustrationEntrance::spin, IllustrationEntrance::morph}) {
    double peak = 0;
    // Samples 1001 times because the moment of the peak depends on the curve. Visibility above 1
    // is a size beyond the resting one, so it must not be clamped to 1.
    for (int k = 0; k <= 1000; ++k) peak = std::max(peak, accentPoseAt(e, 0, 3, k / 1000.0).visibility);
    EXPECT_GT(peak, 1.05);
  }
}

TEST(EmptyIllustration, OrbitAccentStartsBackAndIn) {
  // Accent 1 of 4 starts at b = 0.4; at b its orbit phase is 0.
  const AccentPose start = accentPoseAt(IllustrationEntrance::orbit, 1, 4, 0.4);
  // -0.7π is 126 degrees back from the resting angle, and 0.55 is the share of the resting radius
  // it starts at.
  EXPECT_DOUBLE_EQ(start.angle, -0.7 * kPiNs);
  EXPECT_DOUBLE_EQ(start.radial, 0.55);
  EXPECT_DOUBLE_EQ(start.visibility, 0.0);
  const AccentPose mid = accentPoseAt(IllustrationEntrance::orbit, 1, 4, 0.6);
  EXPECT_GT(mid.angle, start.angle);
  EXPECT_LT(mid.angle, 0.0);
  EXPECT_GT(mid.radial, 0.55);
  // The morph entrance brings the last accent first.
  EXPECT_GT(accentPoseAt(IllustrationEntrance::morph, 3, 4, 0.6).visibility,
            accentPoseAt(IllustrationEntrance::morph, 0, 4, 0.6).visibility);
}

TEST(EmptyIllustration, CurvesAndPhases) {
  EXPECT_EQ(elasticOut(0, 0.6), 0.0);
  EXPECT_EQ(elasticOut(1, 0.6), 1.0);
  EXPECT_GT(elasticOut(0.3, 0.6), 1.0);  // swings past
  EXPECT_EQ(phaseOf(-1, 0.2, 0.4), 0.0);
  // (0.3 - 0.2) / (0.4 - 0.2) = 0.5; times before or after the range clamp to 0 and 1.
  EXPECT_DOUBLE_EQ(phaseOf(0.3, 0.2, 0.4), 0.5);
  EXPECT_EQ(phaseOf(2, 0.2, 0.4), 1.0);
  EXPECT_EQ(phaseOf(0.5, 0.5, 0.5), 1.0);  // an empty range never divides
}

TEST(EmptyIllustration, SizeFollowsTheWindowHeight) {
  EXPECT_EQ(EmptyIllustration::dimensionFor(559), 120);
  // 560 itself belongs to the larger size, so the window below is made one pixel shorter to get
  // 120.
  EXPECT_EQ(EmptyIllustration::dimensionFor(560), 160);
  QWidget window;
  new Theme(&window, Theme::fallback());
  window.resize(400, 559);
  auto* status = new NullStatus(searchIllustration(), "No rules", "Add one", nullptr, &window);
  status->setGeometry(0, 0, 400, 559);
  window.show();
  EXPECT_EQ(status->illustrationView()->width(), 120);
  // The rectangles come in the order illustration, title, description, action. The gaps checked
  // are 12 under the illustration and 8 under the title.
  const auto items = status->itemRects();
  EXPECT_DOUBLE_EQ(items[1].top() - items[0].bottom(), 12.0);
  EXPECT_DOUBLE_EQ(items[2].top() - items[1].bottom(), 8.0);
}

class NullStatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    new Theme(&window, Theme::fallback());
    // english() hands out a reference to an object that is not the test's to free, so the
    // shared_ptr gets a deleter that does nothing.
    new Scope<UiLocalizations>(&window, std::shared_ptr<const UiLocalizations>(&UiLocalizations::english(),
                                                                              [](const UiLocalizations*) {}));
    window.resize(400, 700);
  }
  // Moves the clock by d in a single pump, so a test can stop exactly on a deadline or just before
  // it.
  void tick(Duration d) { clock->pump(d); }
  // Declared before window, so the window and its children are destroyed while the clock still
  // exists.
  ScopedVirtualClock clock;
  QWidget window;
};

TEST_F(NullStatusTest, ItemsEnterOneAfterAnother) {
  auto* action = new QWidget();
  action->setFixedSize(100, 36);
  auto* status = new NullStatus(searchIllustration(), "No rules", QString(), action, &window);
  status->setGeometry(0, 0, 400, 700);
  window.show();
  EXPECT_FALSE(status->entranceSkipped());
  EXPECT_TRUE(status->entrance().isAnimating());
  EXPECT_TRUE(status->illustrationView()->controller().isAnimating());
  // Without a description the action follows 120 ms after the panel.
  EXPECT_EQ(NullStatusDelays::action(false), 120);
  // A description puts the action another 60 ms later.
  EXPECT_EQ(NullStatusDelays::action(true), 180);
  EXPECT_EQ(enterLookAt(119, 120).opacity, 0.0);
  // An item's run lasts 300 ms from its delay of 120: at 120 it sits 12 px off, at 195 = 120 + 300
  // / 4 it is opaque, and at 420 = 120 + 300 it is in place.
  EXPECT_DOUBLE_EQ(enterLookAt(120, 120).offset, 12.0);
  EXPECT_DOUBLE_EQ(enterLookAt(195, 120).opacity, 1.0);  // faded in during the first quarter
  EXPECT_EQ(enterLookAt(420, 120).offset, 0.0);
  clock->pumpFor(1s);
  EXPECT_EQ(status->entrance().value(), 1.0);
  EXPECT_EQ(status->illustrationView()->controller().value(), 1.0);
}

TEST_F(NullStatusTest, ReducedMotionShowsEverythingAtRest) {
  new Scope<MediaSettings>(&window, std::make_shared<const MediaSettings>(MediaSettings{true}));
  auto* status = new NullStatus(searchIllustration(), "No rules", "Add one", nullptr, &window);
  status->setGeometry(0, 0, 400, 700);
  window.show();
  // The clock is not pumped in this test, so the resting state has to be there without a single
  // frame.
  EXPECT_TRUE(status->entranceSkipped());
  EXPECT_EQ(status->entrance().value(), 1.0);
  EXPECT_FALSE(status->illustrationView()->controller().isAnimating());
  EXPECT_EQ(status->illustrationView()->controller().value(), 1.0);
}

TEST_F(NullStatusTest, APanelTallerThanItsViewScrollsAndOneThatFitsDoesNot) {
  auto* action = new QWidget();
  action->setFixedSize(100, 36);
  auto* status = new NullStatus(searchIllustration(), "No rules", "Add one to see it here", action, &window);
  status->setGeometry(0, 0, 400, 180);
  window.show();
  ASSERT_GT(status->scrollExtent(), 0.0);
  const double top = status->itemRects()[0].top();
  EXPECT_DOUBLE_EQ(top, 24.0);
  // Sends one wheel event, where an angle of 120 is a notch of a usual mouse wheel. The returned
  // flag tells whether the scroll was consumed.
  const auto wheel = [&](int angle) {
    QWheelEvent e(QPointF(200, 90), status->mapToGlobal(QPointF(200, 90)), QPoint(), QPoint(0, angle), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(status, &e);
    return e.isAccepted();
  };
  EXPECT_TRUE(wheel(-120));
  // A notch moves the items by 48 px, or by the whole extent if that is smaller.
  EXPECT_DOUBLE_EQ(status->itemRects()[0].top(), top - std::min(48.0, status->scrollExtent()));
  // Fifty more notches ask for up to 2400 px, so the offset has to stop at the extent.
  for (int i = 0; i < 50; ++i) wheel(-120);
  EXPECT_DOUBLE_EQ(status->scrollOffset(), status->scrollExtent());
  EXPECT_DOUBLE_EQ(status->itemRects()[3].bottom(), 180.0 - 24.0) << "the last item rests above the padding";
  // Taller again: nothing to scroll, and the wheel goes to the parent.
  status->setGeometry(0, 0, 400, 700);
  EXPECT_EQ(status->scrollExtent(), 0.0);
  // The offset from the short view must not survive the resize, or the items would stay shifted
  // with no way to scroll back.
  EXPECT_EQ(status->scrollOffset(), 0.0);
  EXPECT_FALSE(wheel(-120));
}

using testing_support::ShownSheet;

// In a sheet a tall panel's drag goes to the sheet first: up grows the sheet
// to its top stop before the column scrolls, down at the column's top pulls
// the sheet.
TEST_F(NullStatusTest, InASheetATallPanelHandsItsDragToTheSheet) {
  ShownSheet route;
  SheetModel model(&route, {0.5, 0.8}, false);
  model.beginLayout(1000, 0, 0);  // stops 500 and 800
  // This has to be in place before the panel is built, as it is how the panel's scroll position
  // becomes one that is tied to the sheet. The controllers it makes point at model.
  new SheetScrollScope(&window, std::make_shared<const SheetScroll>(SheetScroll{[&model](double offset) {
                         return std::make_unique<SheetScrollController>(&model, offset);
                       }}));
  auto* action = new QWidget();
  action->setFixedSize(100, 36);
  auto* status = new NullStatus(searchIllustration(), "No rules", "Add one to see it here", action, &window);
  status->setGeometry(0, 0, 400, 180);
  window.show();
  ASSERT_GT(status->scrollExtent(), 0.0);
  ASSERT_NE(dynamic_cast<SheetScrollPosition*>(status->scrollPosition()), nullptr);
  // Taken after show(), because a widget that has not been shown may have no native window yet.
  QWindow* handle = window.windowHandle();
  // Leaves the button down after ten moves of one frame each, so the checks see the drag in
  // progress; the caller sends the release.
  const auto drag = [&](QPoint from, int dy) {
    QTest::mouseMove(handle, from + QPoint(-4, 2));
    QTest::mouseMove(handle, from);
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 10; ++i) {
      QTest::mouseMove(handle, from + QPoint(0, dy * i / 10));
      clock->pump(std::chrono::microseconds(16667));
    }
  };
  const QPoint at(200, 90);
  drag(at, -150);  // up: the sheet grows by what it can take
  // The 150 px are less than the 300 between the stops at 500 and 800, so the sheet can take them
  // all and the column stays at 0.
  EXPECT_GT(model.height(), 500.0);
  EXPECT_EQ(status->scrollOffset(), 0.0);
  QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, at + QPoint(0, -150));
  clock->pumpUntilIdle();
  // Down at the column's top pulls the sheet down (and away below its first stop).
  const double settled = model.height();
  drag(at, 120);
  // What moves depends on where the sheet came to rest: above its first stop the height drops,
  // while at that stop the pull lowers the route's value below 1.
  EXPECT_TRUE(model.height() < settled || route.value < 1.0) << model.height() << " " << route.value;
  EXPECT_EQ(status->scrollOffset(), 0.0);
  QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, at + QPoint(0, 120));
  clock->pumpUntilIdle();
  delete status;  // its position is bound to the model, which goes first
}

// A button wider than the 320 text column keeps its width, within the view's
// padding, centred under the texts.
TEST_F(NullStatusTest, AWideActionPassesTheColumnButNotThePadding) {
  auto* action = new QWidget();
  action->setFixedSize(380, 36);
  auto* status = new NullStatus(searchIllustration(), "No rules", "Add one to see it here", action, &window);
  window.show();
  struct Case {
    int width;
    double actionWidth;
  };
  // The padding is 32 on either side: 400 - 64 = 336 caps the 380 button, while 600 - 64 = 536
  // leaves it whole. The texts keep their 320 limit even at 1280.
  for (const Case c : {Case{600, 380}, Case{1280, 380}, Case{400, 336}}) {
    status->setGeometry(0, 0, c.width, 700);
    const QRectF a = status->itemRects()[3];
    EXPECT_DOUBLE_EQ(a.width(), c.actionWidth) << c.width;
    EXPECT_DOUBLE_EQ(a.center().x(), c.width / 2.0) << c.width;
    EXPECT_LE(status->itemRects()[1].width(), 320.0) << c.width;
  }
}

// An instance makes three fresh widgets without a parent, so one that is not given to a switcher
// has to be deleted by the test.
struct SwitcherParts {
  QWidget* content = new QWidget();
  NullStatus* empty = new NullStatus(searchIllustration(), "Nothing here");
  QWidget* loading = new QWidget();
};

TEST_F(NullStatusTest, DeferredLoadIsBlankFor400ms) {
  SwitcherParts p;
  // The braces hold the content, empty and loading views and whether loading is deferred. The
  // flags after them are the ones update() takes: loading, empty, and whether an empty list means
  // that nothing matched.
  auto* s = new NullStatusSwitcher({p.content, p.empty, p.loading, true}, true, false, false, &window);
  window.show();
  EXPECT_TRUE(s->blank());
  tick(399ms);
  EXPECT_TRUE(s->blank());
  EXPECT_EQ(s->current()->objectName(), "blank");
  tick(1ms);
  EXPECT_FALSE(s->blank());
  EXPECT_EQ(s->current(), p.loading);
  EXPECT_EQ(s->slot(), NullStatusSlot::loading);
  // The loading view follows the switcher's animation.
  EXPECT_EQ(ActivityPresence::maybeOf(p.loading), &s->enterAnimation());
}

TEST_F(NullStatusTest, DataBeforeTheDeferCancelsTheTimer) {
  SwitcherParts p;
  auto* s = new NullStatusSwitcher({p.content, p.empty, p.loading, true}, true, false, false, &window);
  window.show();
  // The hold is not ready while data is awaited and becomes ready with the update that brings it.
  EXPECT_FALSE(s->arrivalHold()->ready());
  tick(250ms);
  EXPECT_TRUE(s->timerRunning());
  s->update(false, false, false);
  EXPECT_FALSE(s->timerRunning());
  EXPECT_TRUE(s->arrivalHold()->ready());
  EXPECT_EQ(s->current(), p.content);
  // Together with the first 250 ms this goes well past the 400 ms wait, so a timer that was still
  // alive would show the loading view.
  tick(500ms);
  EXPECT_FALSE(s->showsLoadingStatus());
  EXPECT_EQ(s->current(), p.content);
}

TEST_F(NullStatusTest, DeferredWithoutLoadingViewStaysBlankUntilLoaded) {
  SwitcherParts p;
  auto* s = new NullStatusSwitcher({p.content, p.empty, nullptr, true}, true, false, false, &window);
  // The switcher was given a null loading view, so this widget has no other owner.
  delete p.loading;
  window.show();
  // With no loading view a timer would have nothing to switch to, so none runs and the blank lasts
  // until data comes.
  EXPECT_FALSE(s->timerRunning());
  tick(2s);
  EXPECT_TRUE(s->blank());
  s->update(false, true, false);
  EXPECT_EQ(s->current(), p.empty);
}

TEST_F(NullStatusTest, SlotsFollowTheData) {
  SwitcherParts p;
  auto* s = new NullStatusSwitcher({p.content, p.empty, p.loading, false}, true, false, false, &window);
  window.show();
  EXPECT_EQ(s->current(), p.loading);  // not deferred: at once
  s->update(false, true, true);
  // The switcher supplies the no-results panel itself; it is not among the parts passed in.
  ASSERT_NE(s->noResults(), nullptr);
  EXPECT_EQ(s->current(), s->noResults());
  EXPECT_EQ(s->noResults()->title(), "No matching results");
  // The replaced view is kept as the leaving one while it fades, even though it is no longer
  // current.
  EXPECT_EQ(s->leaving(), p.loading);
  s->update(false, true, false);
  EXPECT_EQ(s->current(), p.empty);
  s->update(false, false, false);
  EXPECT_EQ(s->current(), p.content);
  // Loading again later keeps what is shown.
  s->update(true, false, false);
  EXPECT_TRUE(s->loaded());
  EXPECT_EQ(s->current(), p.content);
}

TEST_F(NullStatusTest, CrossFadeTimesAndReducedMotion) {
  {
    SwitcherParts p;
    auto* s = new NullStatusSwitcher({p.content, p.empty, p.loading, false}, true, false, false, &window);
    window.show();
    s->update(false, false, false);
    EXPECT_TRUE(s->enterAnimation().isAnimating());
    // By 166 ms the old view is past its 150 ms, but the new one is short of its 300; the next 150
    // ms bring it to the end.
    tick(16ms);
    tick(150ms);
    EXPECT_EQ(s->leaving(), nullptr);  // the old view is gone after 150 ms
    EXPECT_TRUE(p.loading->isHidden());
    EXPECT_LT(s->enterAnimation().value(), 1.0);
    tick(150ms);
    EXPECT_EQ(s->enterAnimation().value(), 1.0);
    delete s;
  }
  // Added after the animated half, which needs normal motion, and before the switcher that is to
  // skip the fade.
  new Scope<MediaSettings>(&window, std::make_shared<const MediaSettings>(MediaSettings{true}));
  SwitcherParts p;
  auto* s = new NullStatusSwitcher({p.content, p.empty, p.loading, false}, true, false, false, &window);
  s->update(false, false, false);
  // A pump of no length is enough, as the fade must finish without time passing.
  tick(0ms);
  EXPECT_EQ(s->enterAnimation().value(), 1.0);
  EXPECT_EQ(s->current(), p.content);
}

}  // namespace
}  // namespace quorvex::ui

namespace quorvex::ui {
namespace {

// Setting h alone tells nobody: updateGeometry() has to follow before the parents measure again.
class TallContent : public View {
 public:
  double h = 80;
  QSizeF measure(const BoxConstraints& c) const override { return c.constrain(QSizeF(c.maxWidth, h)); }
};

class LayoutRequests : public QObject {
 public:
  int count = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::LayoutRequest) ++count;
    // Returning false lets the event go on to the window, so counting does not change the layout
    // under test.
    return false;
  }
};

// In a sheet that fits its content the switcher measures as the panel it
// shows (it measured as nothing, so such a sheet showed only its title), and
// a panel that grows makes it ask its own parent for layout.
TEST_F(NullStatusTest, MeasuresAsThePanelOnShowAndFollowsItsGrowth) {
  auto* content = new TallContent();
  auto* s = new NullStatusSwitcher({content, new NullStatus(searchIllustration(), "Nothing here"), nullptr, false},
                                   false, false, false, &window);
  window.show();
  // The height is unbounded, so the measured 80 is the content's own, while the width is the 300
  // on offer.
  const BoxConstraints loose{0, 300, 0, BoxConstraints::kInfinity};
  EXPECT_EQ(s->measure(loose), QSizeF(300, 80));
  // Delivers the requests left over from showing the window, so that the count below starts with
  // the growth.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  LayoutRequests requests;
  window.installEventFilter(&requests);
  content->h = 140;
  content->updateGeometry();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  // A second pass covers a request that the switcher posts to its parent while it handles the one
  // from its content.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  EXPECT_GE(requests.count, 1) << "the switcher's parent hears of the growth";
  EXPECT_EQ(s->measure(loose), QSizeF(300, 140));
  window.removeEventFilter(&requests);
}

}  // namespace
}  // namespace quorvex::ui
