#include "app/ui_toolkit/popups/popup_morph.h"
#include "app/ui_toolkit/popups/popup_menu.h"
#include "app/ui_toolkit/popups/popup_route.h"

#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/goo/goo_outline.h"
#include "app/ui_toolkit/goo/liquid_glass_goo.h"
#include "app/ui_toolkit/theme.h"

#include <QApplication>
#include <QGraphicsEffect>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <variant>

namespace quorvex::ui {
namespace {

using std::chrono::milliseconds;

void expectRect(const QRectF& got, const QRectF& want, double tol = 1e-6) {
  EXPECT_NEAR(got.left(), want.left(), tol) << "left";
  EXPECT_NEAR(got.top(), want.top(), tol) << "top";
  EXPECT_NEAR(got.width(), want.width(), tol) << "width";
  EXPECT_NEAR(got.height(), want.height(), tol) << "height";
}

TEST(PopupMorphMaths, PulsePeaksAtItsTime) {
  EXPECT_EQ(popupPulse(0, 0.1, 2), 0);
  EXPECT_EQ(popupPulse(-1, 0.1, 2), 0);
  EXPECT_DOUBLE_EQ(popupPulse(0.1, 0.1, 2.1), 1);
  EXPECT_LT(popupPulse(0.05, 0.1, 2.1), 1);
  EXPECT_LT(popupPulse(0.3, 0.1, 2.1), 1);
  // Bare anchors grow by 12 x 6; the image keeps its own size inside.
  const QRectF a(100, 100, 40, 20);
  expectRect(popupDropAnchor(a, true), QRectF(88, 94, 64, 32));
  expectRect(popupDropAnchor(a, false), a);
  expectRect(popupGlyphIn(QRectF(0, 0, 32, 16), a, popupDropAnchor(a, true)), QRectF(6, 3, 20, 10));
  EXPECT_EQ(popupBeyondRound(a), QSizeF(20, 0));
}

// An anchor at the card's top-right corner, 40 x 40, and a 240 x 300 card.
const QRectF kAnchor(200, -40, 40, 40);
const QRectF kCard(0, 0, 240, 300);

TEST(PopupMorphMaths, OpeningGrowsFromADotOfTheAnchorToTheCard) {
  // At t = 0: a circle 0.41 of the anchor's shorter side, on the anchor.
  for (bool source : {false, true}) {
    const PopupOpening o = popupOpeningOf(kAnchor, kCard, 0, source);
    expectRect(o.rect, QRectF(220 - 8.2, -20 - 8.2, 16.4, 16.4));
    EXPECT_NEAR(o.radius, 8.2, 1e-9);
    EXPECT_EQ(o.progress, 0);
    EXPECT_EQ(o.droplet.has_value(), source);
    if (source) expectRect(*o.droplet, kAnchor);
  }
  // Settled: the card with radius 24 and a quarter-size droplet inside it,
  // aimed a quarter of the way from the anchor to the card.
  const PopupOpening end = popupOpeningOf(kAnchor, kCard, 3, true);
  expectRect(end.rect, kCard, 1e-3);
  EXPECT_NEAR(end.radius, 24, 1e-3);
  ASSERT_TRUE(end.droplet);
  EXPECT_NEAR(end.droplet->width(), 10, 1e-3);
  // Inset 40 x 0.25 / 2 + 28 + 8 = 41: the quarter point (195, 22.5) is
  // clamped to y >= 41.
  EXPECT_NEAR(end.droplet->center().x(), 195, 1e-3);
  EXPECT_NEAR(end.droplet->center().y(), 41, 1e-3);
  // Half way the card still has a round start and the kick pushes it down
  // (the card lies below the anchor) only with a source image.
  const PopupOpening mid = popupOpeningOf(kAnchor, kCard, 0.098, true);
  const PopupOpening plain = popupOpeningOf(kAnchor, kCard, 0.098, false);
  EXPECT_GT(mid.rect.center().y(), plain.rect.center().y());
  EXPECT_GT(mid.progress, 0);
  EXPECT_LT(mid.progress, 1);
}

// Apart from the card, the droplet's glass is the goo join the shader draws
// for panes (its rects, neck and values), in the join's own coordinates;
// merged, it is the card's circular corners.
TEST(PopupMorphMaths, TheDropletsGlassTakesTheGooShadersValues) {
  const QRectF card(40, 100, 200, 160), droplet(60, 20, 30, 24);
  const QPainterPath shape = gooPairOutline(card, droplet, false, 18, 28);
  QRectF bounds;
  const LiquidGlassShape apart = popupDropGlassShape(card, shape, false, 18, droplet, 28, &bounds);
  ASSERT_TRUE(std::holds_alternative<LiquidGlassGoo>(apart));
  const LiquidGlassGoo& goo = std::get<LiquidGlassGoo>(apart);
  EXPECT_EQ(bounds, shape.boundingRect());
  const QPointF o = bounds.topLeft();
  ASSERT_EQ(goo.rects.size(), 2u);
  EXPECT_EQ(goo.rects[0], card.translated(-o));
  EXPECT_EQ(goo.rects[1], droplet.translated(-o));
  EXPECT_EQ(goo.smoothing, std::vector<double>{28});
  EXPECT_EQ(goo.radius, std::optional<double>(18));
  const GooValues expected = gooUniforms(goo.rects, goo.smoothing, goo.radius);
  EXPECT_TRUE(std::equal(std::begin(goo.values), std::end(goo.values), std::begin(expected)));
  ASSERT_TRUE(goo.outline);
  EXPECT_EQ(goo.outline->boundingRect().topLeft(), QPointF(0, 0));
  // A zero radius is kept just above zero for the shader.
  const LiquidGlassShape sharp = popupDropGlassShape(card, shape, false, 0, droplet, 10, nullptr);
  EXPECT_EQ(std::get<LiquidGlassGoo>(sharp).radius, std::optional<double>(0.001));
  const LiquidGlassShape merged = popupDropGlassShape(card, shape, true, 18, droplet, 28, &bounds);
  EXPECT_TRUE(std::holds_alternative<LiquidGlassCorners>(merged));
  EXPECT_EQ(bounds, card);
}

TEST(PopupMorphMaths, ReturnStartsFromTheFrozenFrameAndLandsOnTheAnchor) {
  // A close after a finished opening starts from the full card, radius 24
  // and a droplet a quarter of the anchor a quarter of the way out.
  const PopupReturn first = popupReturnOf(kAnchor, kCard, std::nullopt, 0);
  expectRect(first.body, kCard);
  EXPECT_NEAR(first.radius, 24, 1e-9);
  expectRect(first.droplet, QRectF(190, 17.5, 10, 10));
  EXPECT_EQ(first.neck, 0);
  EXPECT_EQ(first.content, 1);
  // A close that interrupts the opening starts from its half-grown card.
  const PopupMorphFrame frozen{true, 0.1};
  const PopupOpening at = popupOpeningOf(kAnchor, kCard, 0.1, true);
  const PopupReturn early = popupReturnOf(kAnchor, kCard, frozen, 0);
  expectRect(early.body, at.rect);
  EXPECT_NEAR(early.radius, at.radius, 1e-9);
  expectRect(early.droplet, *at.droplet);
  EXPECT_NEAR(early.content, at.progress, 1e-9);
  // The end: pinned to the anchor, the neck gone, nothing of the content.
  for (const std::optional<PopupMorphFrame>& f : {std::optional<PopupMorphFrame>(), std::optional(frozen)}) {
    const PopupReturn end = popupReturnOf(kAnchor, kCard, f, kPopupDismissSeconds);
    EXPECT_DOUBLE_EQ(end.d, 1);
    expectRect(end.droplet, kAnchor);
    const QRectF& b = end.start;
    EXPECT_NEAR(end.body.width(), b.width() * 16.4 / std::max(b.width(), b.height()), 1e-9);
    EXPECT_NEAR(end.body.height(), end.body.width(), 1e-9);
    EXPECT_NEAR(end.body.center().x(), 220, 1e-9);
    EXPECT_EQ(end.neck, 0);
    EXPECT_EQ(end.content, 0);
    EXPECT_EQ(end.n, 0);
  }
  // The neck is full after 0.05 s and thins over 0.3 .. 0.45 s.
  EXPECT_NEAR(popupReturnOf(kAnchor, kCard, std::nullopt, 0.1).neck, kPopupNeck, 1e-9);
  EXPECT_GT(popupReturnOf(kAnchor, kCard, std::nullopt, 0.35).neck, 0);
  EXPECT_LT(popupReturnOf(kAnchor, kCard, std::nullopt, 0.35).neck, kPopupNeck);
}

// A popup of a set size.
class SizedPopup : public View {
 public:
  explicit SizedPopup(QSizeF size) : size_(size) {}
  QSizeF measure(const BoxConstraints& c) const override { return c.sane().constrain(size_); }
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override { ++paints; }

 private:
  QSizeF size_;
};

struct MorphFixture : ::testing::Test {
  ScopedVirtualClock clock;
  QWidget window;
  MorphFixture() {
    new Theme(&window, ThemeData::make());
    window.resize(1000, 700);
    window.show();
  }
  AnchoredPopupRoute* open(QWidget* content, AnchoredPopupOptions options) {
    auto* route = new AnchoredPopupRoute([] { return QRectF(QPointF(600, 40), QPointF(640, 80)); }, "Close",
                                         [content](QWidget*) { return content; }, PopupPlacement::overAnchorEnd,
                                         options);
    PopupNavigator::of(&window)->push(route);
    return route;
  }
};

TEST_F(MorphFixture, ContentIsPaintedByTheMorphUntilItHandsOver) {
  auto* box = new SizedPopup({240, 300});
  AnchoredPopupOptions options;
  options.sourceImage = true;
  AnchoredPopupRoute* route = open(box, options);
  PopupMorph* morph = route->morph();
  ASSERT_TRUE(morph);
  EXPECT_TRUE(route->platter());
  EXPECT_FALSE(morph->handedOver());
  // The content's own paint is suppressed; the morph holds its image.
  ASSERT_TRUE(box->graphicsEffect());
  clock->pumpFor(milliseconds(100));
  EXPECT_FALSE(morph->contentImage().isNull());
  EXPECT_EQ(morph->contentImage().size(), QSize(240, 300) * morph->devicePixelRatioF());
  // Without the anchor's image nothing shows yet; with it the card grows.
  QImage shot = window.grab().toImage();
  const QRgb blank = shot.pixel(500, 150);
  route->sourceImage()->setValue([] {
    QImage img(40, 40, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::red);
    return img;
  }());
  clock->pumpFor(milliseconds(150));
  shot = window.grab().toImage();
  EXPECT_NE(shot.pixel(520, 150), blank);
  clock->pumpUntilIdle();
  EXPECT_FALSE(route->platter());
  EXPECT_TRUE(morph->handedOver());
  EXPECT_EQ(box->graphicsEffect(), nullptr);
  // The close freezes where it began and paints the return throughout.
  PopupNavigator::of(&window)->pop();
  EXPECT_TRUE(route->platter());
  EXPECT_EQ(morph->closingValue(), 1);
  EXPECT_FALSE(morph->closingFrame());
  EXPECT_FALSE(morph->handedOver());
  clock->pumpUntilIdle();
}

TEST_F(MorphFixture, UnfoldingALevelHandsTheCardOverAndTheCloseShrinksTheTopCard) {
  std::vector<PopupMenuItem> items = {
      {.label = "Sort", .subItems = {{.label = "Name", .action = [] {}}, {.label = "Date", .action = [] {}}}},
      {.label = "Go", .action = [] {}}};
  auto* menu = new PopupMenu(items);
  AnchoredPopupRoute* route = open(menu, {});
  clock->pumpFor(milliseconds(100));
  EXPECT_TRUE(route->platter());
  EXPECT_FALSE(route->topCard()());
  menu->activate(0);
  // The menu's own card takes over at once, during the opening.
  EXPECT_FALSE(route->platter());
  clock->pumpUntilIdle();
  const std::optional<QRectF> top = route->topCard()();
  ASSERT_TRUE(top);
  EXPECT_EQ(*top, menu->cardRects().back());
  PopupNavigator::of(&window)->pop();
  ASSERT_TRUE(route->morph()->closingCard());
  EXPECT_EQ(*route->morph()->closingCard(), *top);
  clock->pumpUntilIdle();
}

TEST_F(MorphFixture, WithGlassTheDropletAndCardsPaintThroughTheirPanesAllTheWay) {
  new LiquidGlassScope(&window, true, LiquidGlassQuality::standard);
  std::vector<PopupMenuItem> items = {{.label = "Sort", .subItems = {{.label = "Name", .action = [] {}}}},
                                      {.label = "Go", .action = [] {}}};
  AnchoredPopupOptions options;
  options.sourceImage = true;
  options.sourceColor = Color::fromArgb(0xFF3060C0);
  AnchoredPopupRoute* route = open(new PopupMenu(items), options);
  QImage anchor(40, 40, QImage::Format_ARGB32_Premultiplied);
  anchor.fill(Qt::blue);
  route->sourceImage()->setValue(anchor);
  // Every stage paints: the droplet apart, merged, handed over, a nested
  // level, the return.
  for (int i = 0; i < 8; ++i) {
    clock->pumpFor(milliseconds(30));
    EXPECT_FALSE(window.grab().isNull());
  }
  clock->pumpUntilIdle();
  static_cast<PopupMenu*>(route->content())->activate(0);
  clock->pumpUntilIdle();
  EXPECT_FALSE(window.grab().isNull());
  PopupNavigator::of(&window)->pop();
  for (int i = 0; i < 6; ++i) {
    clock->pumpFor(milliseconds(90));
    EXPECT_FALSE(window.grab().isNull());
  }
  clock->pumpUntilIdle();
}

}  // namespace
}  // namespace quorvex::ui
