#include "app/ui_toolkit/layer.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/navigator/card_transition.h"
#include "app/ui_toolkit/scaffold/app_bar.h"
#include "app/ui_toolkit/scaffold/bar_item_presence.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "tests/app/ui_toolkit/navigator/navigator_fixture.h"

#include <gtest/gtest.h>

#include <QLineF>

#include <cmath>
#include <cstdlib>
#include <tuple>

namespace quorvex::ui::testing {
namespace {

TEST(BarItemPresenceRules, HowEachKindReadsTheRouteRecord) {
  const BarItems resting{};
  const BarItems entering{false, true, false, std::nullopt};
  const BarItems covered{true, true, false, std::nullopt};
  const BarItems dragged{true, true, false, 0.25};
  EXPECT_EQ(presenceNow(PresenceKind::item, std::nullopt, std::nullopt), resting);
  EXPECT_EQ(presenceNow(PresenceKind::item, entering, std::nullopt), entering);
  // Titles and feet ignore their own page's entrance.
  EXPECT_EQ(presenceNow(PresenceKind::title, entering, std::nullopt), resting);
  EXPECT_EQ(presenceNow(PresenceKind::foot, entering, std::nullopt), resting);
  EXPECT_EQ(presenceNow(PresenceKind::title, covered, std::nullopt), (BarItems{true, false, false, std::nullopt}));
  // A held dock follows the covering route exactly.
  EXPECT_DOUBLE_EQ(*presenceNow(PresenceKind::held, covered, 0.3).tracking, 0.7);
  EXPECT_EQ(presenceNow(PresenceKind::held, covered, std::nullopt).tracking, 0.0);
  EXPECT_EQ(presenceNow(PresenceKind::held, dragged, 0.3).tracking, 0.25);
}

TEST(BarItemPresenceRules, SlotsPulseAndScale) {
  const QRectF a(100, 20, 44, 44);
  EXPECT_TRUE(sameSlot(a, a.translated(0.3, -0.3)));
  EXPECT_FALSE(sameSlot(a, a.translated(0.6, 0)));
  EXPECT_FALSE(sameSlot(a, a.translated(0.5, 0)));
  EXPECT_FALSE(sameSlot(a, a.adjusted(0, 0, 0.6, 0)));  // the far corner counts too
  EXPECT_EQ(pulseAt(0), std::make_pair(1.0, 1.0));
  const auto mid = pulseAt(0.15);
  EXPECT_GT(mid.first, 1.0);
  EXPECT_GT(mid.second, 1.0);
  const auto end = pulseAt(1);
  EXPECT_NEAR(end.first, 1.0, 0.01);
  EXPECT_NEAR(end.second, 1.0, 0.01);
  EXPECT_DOUBLE_EQ(presenceScale(0, true), 1.2);
  EXPECT_DOUBLE_EQ(presenceScale(1, true), 1.0);
  EXPECT_DOUBLE_EQ(presenceScale(0, false), 1.0);
}

class BarItemTakeOverTest : public NavigatorTest {
 protected:
  // A page with one action at `at`.
  PageBuilder pageWithAction(BarItemPresence** out, GlyphPtr glyph, QPoint at = {240, 20},
                             PresenceKind kind = PresenceKind::item) {
    return [out, glyph, at, kind] {
      auto* page = new QWidget();
      auto* item = new BarItemPresence(kind, new AppBarActionButton(IconButtonData{glyph, [] {}, {}, false, false}), page);
      item->setGeometry(QRect(at, QSize(44, 44)));
      *out = item;
      return page;
    };
  }
  // Frames until `done` holds (at most two seconds of them).
  template <class F>
  int framesUntil(F done) {
    for (int i = 0; i < 120; ++i) {
      if (done()) return i;
      clock->pump(kFrame);
    }
    return -1;
  }
};

TEST_F(BarItemTakeOverTest, SameGlyphAtTheSamePlaceIsTakenOverWithoutAPulse) {
  BarItemPresence* a = nullptr;
  BarItemPresence* b = nullptr;
  nav->addInitialRoute(new HomeRoute(pageWithAction(&a, Glyphs::search())));
  settle();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->presence().value(), 1);
  (void)nav->push(new CardPageRoute(pageWithAction(&b, Glyphs::search())));
  ASSERT_GE(framesUntil([&] { return b && b->takeOvers() > 0; }), 0);
  EXPECT_EQ(b->presence().value(), 1);  // present at once
  EXPECT_EQ(a->presence().value(), 0);  // the outgoing copy vanishes at once
  EXPECT_FALSE(b->pulse().isAnimating());
  EXPECT_FALSE(b->previousGlyph());
  settle();
  EXPECT_FALSE(b->lifted());
  EXPECT_EQ(b->child()->parentWidget(), b);
}

TEST_F(BarItemTakeOverTest, DifferentGlyphSwapsAndPulsesOnce) {
  BarItemPresence* a = nullptr;
  BarItemPresence* b = nullptr;
  nav->addInitialRoute(new HomeRoute(pageWithAction(&a, Glyphs::search())));
  settle();
  (void)nav->push(new CardPageRoute(pageWithAction(&b, Glyphs::close())));
  ASSERT_GE(framesUntil([&] { return b && b->takeOvers() > 0; }), 0);
  EXPECT_TRUE(b->previousGlyph());
  EXPECT_TRUE(b->swap().isAnimating());
  EXPECT_TRUE(b->pulse().isAnimating());
  int starts = 0;
  b->pulse().addStatusListener([&](AnimationStatus s) { starts += s == AnimationStatus::forward; });
  clock->pumpFor(std::chrono::milliseconds(950), kFrame);
  EXPECT_FALSE(b->pulse().isAnimating());
  EXPECT_EQ(starts, 0);  // it ran once, not again
  settle();
  EXPECT_FALSE(b->previousGlyph());
  EXPECT_EQ(b->swap().value(), 1);
}

// Once a swap has settled, the new glyph is drawn at the middle of its
// button, also where the page is drawn through a layer of its own (a
// sheet's): a layer left on the glyph drew it off its place there.
TEST_F(BarItemTakeOverTest, ASwappedGlyphIsDrawnCentredOnceTheSwapSettles) {
  BarItemPresence* a = nullptr;
  BarItemPresence* b = nullptr;
  nav->addInitialRoute(new HomeRoute(pageWithAction(&a, Glyphs::search())));
  settle();
  auto* card = new CardPageRoute(pageWithAction(&b, Glyphs::close()));
  (void)nav->push(card);
  ASSERT_GE(framesUntil([&] { return b && b->takeOvers() > 0; }), 0);
  settle();
  ASSERT_FALSE(b->lifted());
  ASSERT_FALSE(b->previousGlyph());
  // The page drawn through its own layer, as a sheet's is.
  LayerInfo faded;
  faded.opacity = 0.98;
  setLayer(b->parentWidget(), faded);
  frames(2);
  const QImage picture = host->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRect item(b->mapTo(host.get(), QPoint()), b->size());
  const QPoint centre = item.center();
  // The ink is what differs from the button's face beside the glyph.
  const QRgb face = picture.pixel(centre + QPoint(0, -16));
  QRect ink;
  for (int y = item.top(); y <= item.bottom(); ++y)
    for (int x = item.left(); x <= item.right(); ++x) {
      const QRgb c = picture.pixel(x, y);
      if (QLineF(QPointF(x, y), centre).length() > 15) continue;
      if (std::abs(qRed(c) - qRed(face)) + std::abs(qGreen(c) - qGreen(face)) + std::abs(qBlue(c) - qBlue(face)) > 90)
        ink |= QRect(x, y, 1, 1);
    }
  ASSERT_FALSE(ink.isEmpty()) << "no glyph drawn";
  EXPECT_NEAR(ink.center().x(), centre.x(), 1.5);
  EXPECT_NEAR(ink.center().y(), centre.y(), 1.5);
}

TEST(BarItemGlyphBlur, SigmaFollowsTheAbsenceAndTheBlurSpreadsAGlyph) {
  struct Case {
    double x, sigma;
  };
  for (const Case c : {Case{1, 0}, Case{0, 10}, Case{0.25, 7.5}, Case{1.2, 0}, Case{-0.5, 10}})
    EXPECT_DOUBLE_EQ(blurSigmaFor(c.x), c.sigma) << c.x;
  QImage line(21, 21, QImage::Format_ARGB32_Premultiplied);
  line.fill(Qt::transparent);
  for (int y = 0; y < 21; ++y) line.setPixel(10, y, qRgba(0, 0, 0, 255));
  EXPECT_EQ(gaussianBlurred(line, 0), line);
  const QImage soft = gaussianBlurred(line, 3);
  const int pad = 9;  // 3 sigma on every side
  ASSERT_EQ(soft.size(), QSize(21 + 2 * pad, 21 + 2 * pad));
  EXPECT_LT(qAlpha(soft.pixel(pad + 10, pad + 10)), 255);
  EXPECT_GT(qAlpha(soft.pixel(pad + 7, pad + 10)), 0);  // spread to the sides
  EXPECT_GT(qAlpha(soft.pixel(pad + 10, pad + 10)), qAlpha(soft.pixel(pad + 7, pad + 10)));
}

// A glyph that fills its own box keeps its spread past the box's edge, and
// the blur keeps (nearly) all of its ink; a high-density image pads in its
// own pixels.
TEST(BarItemGlyphBlur, TheBlurSpreadsPastTheGlyphsBoxAndLosesNoInk) {
  for (const double ratio : {1.0, 2.0}) {
    QImage box(12, 12, QImage::Format_ARGB32_Premultiplied);
    box.fill(qRgba(0, 0, 0, 255));
    box.setDevicePixelRatio(ratio);
    const QImage soft = gaussianBlurred(box, 2);
    const int pad = 6;
    ASSERT_EQ(soft.size(), QSize(12 + 2 * pad, 12 + 2 * pad)) << ratio;
    EXPECT_DOUBLE_EQ(soft.devicePixelRatio(), ratio);
    EXPECT_GT(qAlpha(soft.pixel(pad - 2, pad + 6)), 0) << "cut at the box";
    EXPECT_GT(qAlpha(soft.pixel(pad + 6, soft.height() - pad + 1)), 0);
    EXPECT_LT(qAlpha(soft.pixel(pad, pad + 6)), 200);  // the edge softens
    EXPECT_EQ(qAlpha(soft.pixel(0, 0)), 0);
    double ink = 0;
    for (int y = 0; y < soft.height(); ++y)
      for (int x = 0; x < soft.width(); ++x) ink += qAlpha(soft.pixel(x, y));
    EXPECT_NEAR(ink / (144.0 * 255.0), 1.0, 0.05) << ratio;
  }
}

TEST(BarItemGlyphBlur, TheBlurredRectGrowsByThePaddingInDevicePixels) {
  struct Case {
    const char* what;
    double sigma, ratio, scale;
    QRectF rect;
  };
  const QPointF c(20, 20);
  const QSizeF box(24, 24);
  const Case cases[] = {
      {"no blur", 0, 1, 1, QRectF(8, 8, 24, 24)},
      {"3 sigma", 2, 1, 1, QRectF(2, 2, 36, 36)},
      {"a part pixel rounds up", 2.1, 1, 1, QRectF(1, 1, 38, 38)},
      {"dense device, whole", 2, 2, 1, QRectF(2, 2, 36, 36)},
      {"dense device, rounded in its pixels", 1.1, 2, 1, QRectF(4.5, 4.5, 31, 31)},
      {"scaled about the centre", 2, 1, 0.5, QRectF(11, 11, 18, 18)},
      {"a negative sigma blurs nothing", -3, 1, 1, QRectF(8, 8, 24, 24)},
      {"an unusable ratio counts as 1", 2, 0, 1, QRectF(2, 2, 36, 36)},
  };
  for (const Case& k : cases) EXPECT_EQ(blurredGlyphRect(c, box, k.sigma, k.ratio, k.scale), k.rect) << k.what;
}

// A glyph half way in at the ultra quality: its blur shows past the glyph's
// own box, on both sides alike, in a button larger than the glyph and in
// one that leaves it 3 px (past the button's box too).
TEST(BarItemGlyphBlur, TheBlurPaintsPastTheGlyphsAndTheButtonsBox) {
  for (const int side : {80, 30}) {
    SCOPED_TRACE("a button of " + std::to_string(side) + " px");
    QWidget root;
    root.resize(120, 120);
    root.setAutoFillBackground(true);
    QPalette white = root.palette();
    white.setColor(QPalette::Window, Qt::white);
    root.setPalette(white);
    new LiquidGlassScope(&root, true, LiquidGlassQuality::ultra);
    auto* button = new QWidget();
    button->resize(side, side);
    auto* glyph = new BarItemGlyph(new GlyphIcon(Glyphs::close()), button);
    glyph->setGeometry((side - 24) / 2, (side - 24) / 2, 24, 24);
    // A title does not scale with its presence: only the blur and fade act.
    auto* item = new BarItemPresence(PresenceKind::title, button, &root);
    item->setGeometry(60 - side / 2, 60 - side / 2, side, side);
    root.show();
    item->presence().setValue(1);
    QCoreApplication::processEvents();
    const QImage rest = root.grab().toImage();
    item->presence().setValue(0.5);
    QCoreApplication::processEvents();
    ASSERT_DOUBLE_EQ(glyph->glyphBlur(), 5.0);
    const QImage blurred = root.grab().toImage();
    // The glyph's box in the picture is (48, 48) to (72, 72).
    auto inked = [&](int x, int y) { return blurred.pixelColor(x, y) != rest.pixelColor(x, y); };
    for (const QPoint at : {QPoint(44, 60), QPoint(75, 60), QPoint(60, 44), QPoint(60, 75)})
      EXPECT_TRUE(inked(at.x(), at.y())) << "cut at the glyph's box, at " << at.x() << "," << at.y();
    EXPECT_EQ(blurred.pixelColor(44, 60), blurred.pixelColor(75, 60)) << "the spread is even";
    EXPECT_FALSE(inked(22, 60)) << "no further than 3 sigma";
    // At rest again the spill goes: nothing is left outside the box.
    item->presence().setValue(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(glyph->graphicsEffect(), nullptr);
    EXPECT_EQ(root.grab().toImage(), rest);
  }
}

// At the ultra glass quality the swapping glyphs are blurred by how absent
// each is; at the standard quality, or without glass, nothing is.
TEST_F(BarItemTakeOverTest, SwappingGlyphsBlurOnlyAtUltraGlass) {
  for (const auto& [on, quality, blurs] :
       {std::tuple{true, LiquidGlassQuality::ultra, true}, std::tuple{true, LiquidGlassQuality::standard, false},
        std::tuple{false, LiquidGlassQuality::ultra, false}}) {
    make(false);
    new LiquidGlassScope(host.get(), on, quality);
    BarItemPresence* a = nullptr;
    BarItemPresence* b = nullptr;
    nav->addInitialRoute(new HomeRoute(pageWithAction(&a, Glyphs::search())));
    settle();
    (void)nav->push(new CardPageRoute(pageWithAction(&b, Glyphs::close())));
    ASSERT_GE(framesUntil([&] { return b && b->takeOvers() > 0; }), 0);
    frames(3);
    BarItemGlyph* glyph = nullptr;  // the item may be lifted out of b: look in its child
    for (QWidget* w : b->child()->findChildren<QWidget*>())
      if (auto* g = dynamic_cast<BarItemGlyph*>(w)) glyph = g;
    ASSERT_NE(glyph, nullptr);
    ASSERT_TRUE(glyph->swapping());
    const double s = glyph->swapAmount();
    ASSERT_GT(s, 0.0);
    ASSERT_LT(s, 1.0);
    EXPECT_DOUBLE_EQ(glyph->glyphBlur(), blurs ? blurSigmaFor(s) : 0.0) << on;
    EXPECT_DOUBLE_EQ(glyph->previousBlur(), blurs ? blurSigmaFor(1 - s) : 0.0) << on;
    settle();
    EXPECT_EQ(glyph->glyphBlur(), 0.0);
  }
}

// A card that makes the page below recede (as a container transform does).
class RecedingCard : public CardPageRoute {
 public:
  using CardPageRoute::CardPageRoute;
  bool recedesRouteBelow() const override { return true; }
};

// Lifted while a card covers its page, an item is drawn in the navigator's
// own overlay layer above every route, and shrinks with its receding page
// toward the page's centre; presses beside it still reach the routes.
TEST_F(BarItemTakeOverTest, ALiftedItemLivesAboveTheRoutesAndShrinksWithItsRecedingPage) {
  BarItemPresence* a = nullptr;
  BarItemPresence* b = nullptr;
  nav->addInitialRoute(new HomeRoute(pageWithAction(&a, Glyphs::search(), {40, 20})));
  settle();
  auto* card = new RecedingCard(pageWithAction(&b, Glyphs::close(), {200, 300}));
  (void)nav->push(card);
  frames(8);
  ASSERT_TRUE(a->lifted());
  QWidget* layer = nav->overlayLayer();
  EXPECT_EQ(a->child()->parentWidget(), layer);
  // Above the route pushed last.
  QWidget* top = nullptr;
  for (QObject* o : nav->children())
    if (auto* w = qobject_cast<QWidget*>(o); w && w->isVisible()) top = w;
  EXPECT_EQ(top, layer);
  EXPECT_NE(nav->childAt(150, 400), layer);
  // The home page recedes: the item's place is its rest rectangle shrunk
  // about the page's centre by the same factor.
  auto* home = static_cast<PageRoute*>(nav->routes().front());
  const CardTransitionFrame f = home->cardTransition()->frame();
  ASSERT_TRUE(f.scaled);
  const double s = f.card.width() / home->cardTransition()->width();
  ASSERT_LT(s, 1.0);
  const QPointF c(kWidth / 2.0, kHeight / 2.0);
  const QRectF restAt(40, 20, 44, 44);
  const QRectF expected(c + (restAt.topLeft() - c) * s, restAt.size() * s);
  ASSERT_TRUE(a->rest());
  EXPECT_NEAR(a->rest()->left(), expected.left(), 1e-6);
  EXPECT_NEAR(a->rest()->top(), expected.top(), 1e-6);
  EXPECT_NEAR(a->rest()->width(), expected.width(), 1e-6);
  settle();
  // At rest under the card it is back in its page, unscaled.
  nav->pop();
  settle();
  EXPECT_FALSE(a->lifted());
  EXPECT_EQ(a->child()->parentWidget(), a);
}

TEST_F(BarItemTakeOverTest, ItemsApartAreNotPairedAndFadeOnTheirOwn) {
  BarItemPresence* a = nullptr;
  BarItemPresence* b = nullptr;
  nav->addInitialRoute(new HomeRoute(pageWithAction(&a, Glyphs::search())));
  settle();
  (void)nav->push(new CardPageRoute(pageWithAction(&b, Glyphs::search(), QPoint(241, 20))));
  frames(3);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->takeOvers(), 0);
  EXPECT_LT(b->presence().value(), 1);
  EXPECT_TRUE(b->lifted());  // moving: drawn in the overlay at its rest
  EXPECT_TRUE(layerEffectOf(b->child()));
  settle();
  EXPECT_EQ(b->presence().value(), 1);
  EXPECT_FALSE(b->lifted());
  // At rest it paints as it is, with no layer rendering it again each frame.
  EXPECT_FALSE(layerEffectOf(b->child()));
}

TEST_F(BarItemTakeOverTest, TitleIgnoresItsOwnPagesEntrance) {
  BarItemPresence* home = nullptr;
  BarItemPresence* title = nullptr;
  nav->addInitialRoute(new HomeRoute(pageWithAction(&home, Glyphs::search(), {10, 10}, PresenceKind::title)));
  settle();
  (void)nav->push(new CardPageRoute(pageWithAction(&title, Glyphs::search(), {10, 10}, PresenceKind::title)));
  frames(1);
  ASSERT_TRUE(title);
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(title->presence().value(), 1) << i;
    EXPECT_FALSE(title->presence().isAnimating()) << i;
    EXPECT_EQ(home->presence().value(), 1) << i;  // not lifted: the covered title stays
    clock->pump(kFrame);
  }
  EXPECT_EQ(title->takeOvers(), 0);
}

TEST(BarItemPresenceRules, OutsideAnyCardRouteAnItemIsPresentAndNeverLifted) {
  QWidget root;
  auto* item = new BarItemPresence(PresenceKind::item, new QWidget(), &root);
  root.show();
  EXPECT_EQ(item->presence().value(), 1);
  EXPECT_FALSE(item->lifted());
  EXPECT_TRUE(item->filled().value());
  EXPECT_EQ(BarItemPresence::filledOf(item->child()), &item->filled());
  EXPECT_EQ(BarItemPresence::filledOf(&root), nullptr);
}

TEST(BarItemPresenceRules, LiveRegistryForgetsDestroyedStatesAndAnItemNeedsOneGlyph) {
  const std::size_t before = BarItemPresence::live().size();
  auto* two = new QWidget();
  new BarItemGlyph(new GlyphIcon(Glyphs::search()), two);
  new BarItemGlyph(new GlyphIcon(Glyphs::close()), two);
  {
    BarItemPresence item(PresenceKind::item, two);
    EXPECT_EQ(BarItemPresence::live().size(), before + 1);
    EXPECT_EQ(item.glyph(), nullptr);  // two glyphs: never taken over
  }
  EXPECT_EQ(BarItemPresence::live().size(), before);
  BarItemPresence::pairNow();  // nothing dangling to walk
  GlyphIcon x(Glyphs::search()), y(Glyphs::search()), z(Glyphs::close());
  EXPECT_TRUE(BarItemPresence::sameGlyph(&x, &y));
  EXPECT_FALSE(BarItemPresence::sameGlyph(&x, &z));
}

}  // namespace
}  // namespace quorvex::ui::testing
