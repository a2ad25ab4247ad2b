#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/gesture_binding.h"
#include "app/ui_toolkit/glass/liquid_glass_pane.h"
#include "app/ui_toolkit/goo/goo_surface.h"
#include "app/ui_toolkit/goo/liquid_glass_goo.h"
#include "app/ui_toolkit/layout/elastic_press.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "tests/support/painting.h"

#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <memory>

namespace quorvex::ui {
namespace {

constexpr Color kRed{1, 1, 0, 0};

QImage renderOf(QWidget& w) { return testing_support::renderedOn(w, Qt::white, QWidget::DrawChildren); }

// A 400×100 surface with panes of 100×40 along y = 30.
struct SurfaceFixture {
  std::unique_ptr<GooSurface> surface = std::make_unique<GooSurface>();
  SurfaceFixture() {
    surface->resize(400, 100);
    surface->setColor(kRed);
  }
  GooPane* paneAt(double x, double y = 30, double w = 100, double h = 40, QWidget* parent = nullptr) {
    auto* pane = new GooPane(parent ? parent : surface.get());
    pane->setGeometry(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h));
    return pane;
  }
};

GooSurface::PaneRecord record(double x, double y, double w, double h, double lift = 0) {
  return {lift, QRectF(x, y, w, h)};
}

TEST(GooSurfaceRows, OrderAndSmoothing) {
  // Two rows given out of order; a pane far to the right but within half the
  // smaller height of the row's first joins that row.
  const auto ordered = GooSurface::rows({record(300, 0, 100, 40), record(0, 60, 100, 40), record(120, 5, 100, 40),
                                         record(0, 0, 100, 40, 0.5), record(0, 0, 0, 40)});
  ASSERT_EQ(ordered.size(), 4u);
  EXPECT_EQ(ordered[0].rect.x(), 0);
  EXPECT_EQ(ordered[1].rect.x(), 120);
  EXPECT_EQ(ordered[2].rect.x(), 300);
  EXPECT_EQ(ordered[3].rect.y(), 60);
  // 8 at rest, 8 + 8 × the larger lift when pressed, 0 across rows.
  EXPECT_EQ(GooSurface::smoothingOf(ordered), (std::vector<double>{12, 8, 0}));
  // A pane whose centre is half a height away starts a row of its own.
  EXPECT_EQ(GooSurface::smoothingOf(GooSurface::rows({record(0, 0, 100, 40), record(110, 20, 100, 40)})),
            (std::vector<double>{0}));
  // Non-finite records are dropped rather than sorted.
  EXPECT_EQ(GooSurface::rows({record(std::nan(""), 0, 10, 10), record(0, 0, 10, 10)}).size(), 1u);
}

TEST(GooSurface, PaintsPanesAsOneOutline) {
  SurfaceFixture f;
  f.paneAt(10);
  f.paneAt(113);  // 3 px gap: the neck closes it at rest
  f.paneAt(260);  // 47 px away: a pill of its own
  const QImage image = renderOf(*f.surface);
  EXPECT_EQ(image.pixelColor(60, 50), QColor(Qt::red));
  EXPECT_EQ(image.pixelColor(111, 50), QColor(Qt::red));
  EXPECT_EQ(image.pixelColor(111, 32), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(236, 50), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(300, 50), QColor(Qt::red));
  // Pill corners stay clear.
  EXPECT_EQ(image.pixelColor(11, 31), QColor(Qt::white));
}

TEST(GooSurface, PanesInDifferentRowsNeverMelt) {
  SurfaceFixture f;
  f.paneAt(10, 10);
  f.paneAt(10, 51);  // touching from below but for one pixel
  const QImage image = renderOf(*f.surface);
  EXPECT_EQ(image.pixelColor(60, 30), QColor(Qt::red));
  EXPECT_EQ(image.pixelColor(60, 70), QColor(Qt::red));
  // Between the two pills' end caps, where a neck would fill.
  EXPECT_EQ(image.pixelColor(12, 50), QColor(Qt::white));
}

TEST(GooSurface, NoPanesPaintsOnlyTheChild) {
  SurfaceFixture f;
  auto* content = new QWidget();
  content->setAutoFillBackground(false);
  f.surface->setChild(content);
  EXPECT_EQ(content->geometry(), f.surface->rect());
  EXPECT_EQ(renderOf(*f.surface).pixelColor(200, 50), QColor(Qt::white));
  EXPECT_EQ(f.surface->outlineComputations(), 0);
  // A pane inside the child registers with the surface.
  auto* pane = f.paneAt(150, 30, 100, 40, content);
  EXPECT_EQ(pane->surface(), f.surface.get());
  EXPECT_EQ(renderOf(*f.surface).pixelColor(200, 50), QColor(Qt::red));
  // A hidden pane is skipped.
  pane->hide();
  EXPECT_EQ(renderOf(*f.surface).pixelColor(200, 50), QColor(Qt::white));
}

TEST(GooSurface, OutlineIsCachedUntilPanesMove) {
  SurfaceFixture f;
  GooPane* a = f.paneAt(10);
  f.paneAt(113);
  renderOf(*f.surface);
  renderOf(*f.surface);
  EXPECT_EQ(f.surface->outlineComputations(), 1);
  a->move(20, 30);
  renderOf(*f.surface);
  EXPECT_EQ(f.surface->outlineComputations(), 2);
  f.surface->setColor(Color{1, 0, 0, 1});
  renderOf(*f.surface);
  EXPECT_EQ(f.surface->outlineComputations(), 2);

  // A pane inside a container follows the container's moves.
  auto* box = new QWidget(f.surface.get());
  box->setGeometry(0, 0, 400, 100);
  f.paneAt(260, 30, 100, 40, box);
  EXPECT_EQ(renderOf(*f.surface).pixelColor(310, 50), QColor(Qt::blue));
  box->move(0, 40);
  const QImage moved = renderOf(*f.surface);
  EXPECT_EQ(f.surface->outlineComputations(), 4);
  EXPECT_EQ(moved.pixelColor(310, 50), QColor(Qt::white));
  EXPECT_EQ(moved.pixelColor(310, 90), QColor(Qt::blue));
}

TEST(GooSurface, ShadowsStayOutsideTheOutline) {
  SurfaceFixture f;
  f.paneAt(10);
  f.paneAt(113);
  // Translucent fill: the inside shows the background through it, unshaded.
  f.surface->setColor(kRed.withAlpha(0.5));
  const QColor plainInside = renderOf(*f.surface).pixelColor(60, 60);
  f.surface->setShadows({BoxShadow{Color{1, 0, 0, 0}, QPointF(0, 8), 6, 0}});
  const QImage shaded = renderOf(*f.surface);
  EXPECT_EQ(shaded.pixelColor(60, 60), plainInside);
  EXPECT_EQ(shaded.pixelColor(111, 50), plainInside);
  // Just below the outline the shadow darkens the background.
  EXPECT_LT(shaded.pixelColor(60, 74).lightness(), 200);
  // Far outside the shadow's reach it does not.
  EXPECT_EQ(shaded.pixelColor(60, 5), QColor(Qt::white));
}

TEST(GooPane, RegistersWithTheNearestSurface) {
  SurfaceFixture f;
  GooPane* a = f.paneAt(10);
  GooPane* b = f.paneAt(113);
  EXPECT_EQ(f.surface->panes(), (std::vector<GooPane*>{a, b}));
  delete a;
  EXPECT_EQ(f.surface->panes(), (std::vector<GooPane*>{b}));

  // Moved to another surface, it leaves the first one.
  GooSurface other;
  b->setParent(&other);
  EXPECT_TRUE(f.surface->panes().empty());
  EXPECT_EQ(other.panes(), (std::vector<GooPane*>{b}));
  EXPECT_EQ(b->surface(), &other);

  // A pane built outside any surface joins when its container is moved in.
  QWidget container;
  GooPane* loose = f.paneAt(0, 0, 100, 40, &container);
  EXPECT_EQ(loose->surface(), nullptr);
  EXPECT_FALSE(GooSurface::of(loose));
  container.setParent(f.surface.get());
  EXPECT_EQ(loose->surface(), f.surface.get());
  EXPECT_TRUE(GooSurface::of(loose));
  container.setParent(nullptr);
  EXPECT_EQ(loose->surface(), nullptr);

  // A button inside a surface becomes a pane in its place.
  auto* row = new QWidget(f.surface.get());
  auto* layout = new QHBoxLayout(row);
  auto* button = new QWidget();
  layout->addWidget(button);
  GooPane* background = GooSurface::buttonBackground(button);
  EXPECT_EQ(background->child(), button);
  EXPECT_EQ(button->parentWidget(), background);
  EXPECT_EQ(layout->indexOf(background), 0);
  EXPECT_EQ(background->surface(), f.surface.get());

  // A surface destroyed with its panes still inside it.
  auto doomed = std::make_unique<GooSurface>();
  new GooPane(doomed.get());
  doomed.reset();
  EXPECT_EQ(b->lift(), 0);
}

TEST(GooPane, ItsLiftIsThePressAboveIt) {
  ScopedVirtualClock clock;
  SurfaceFixture f;
  f.paneAt(10);
  // The middle pane sits inside a press, the press inside the surface.
  auto* press = new ElasticPress(nullptr, f.surface.get());
  press->setGeometry(113, 30, 100, 40);
  auto* pressed = new GooPane();
  press->setChild(pressed);
  f.paneAt(216);
  EXPECT_EQ(press->followerCount(), 1u);
  EXPECT_EQ(pressed->lift(), 0);
  EXPECT_EQ(GooSurface::smoothingOf(GooSurface::rows(f.surface->gatherPanes())), (std::vector<double>{8, 8}));

  press->press(press->mapToGlobal(QPointF(50, 20)));
  double lastLift = 0;
  bool grew = false;
  for (int i = 0; i < 10; ++i) {
    clock->pump(std::chrono::microseconds(16667));
    const double lift = pressed->lift();
    EXPECT_GE(lift, lastLift);
    grew = grew || lift > lastLift;
    lastLift = lift;
    // Both necks of the pressed pane swell with it.
    const auto ordered = GooSurface::rows(f.surface->gatherPanes());
    ASSERT_EQ(ordered.size(), 3u);
    EXPECT_EQ(ordered[1].lift, lift);
    EXPECT_EQ(GooSurface::smoothingOf(ordered), (std::vector<double>{8 + 8 * lift, 8 + 8 * lift}));
  }
  EXPECT_TRUE(grew);
  clock->pumpUntilIdle();
  EXPECT_NEAR(pressed->lift(), 1, 1e-3);
  // The pane's rect is where the press shows it: swollen about its centre.
  const auto swollen = GooSurface::rows(f.surface->gatherPanes());
  EXPECT_LT(swollen[1].rect.left(), 113 - 5);
  EXPECT_GT(swollen[1].rect.right(), 213 + 5);
  EXPECT_NEAR(swollen[1].rect.center().x(), 163, 1e-6);

  press->release();
  clock->pumpUntilIdle();
  EXPECT_EQ(pressed->lift(), 0);

  // Moved out of the press, it stops following it.
  pressed->setParent(f.surface.get());
  EXPECT_EQ(press->followerCount(), 0u);
  EXPECT_EQ(pressed->lift(), 0);
  pressed->setParent(press);
  EXPECT_EQ(press->followerCount(), 1u);
  delete pressed;
  EXPECT_EQ(press->followerCount(), 0u);

  // A pane outside any surface follows nothing.
  ElasticPress lone(new GooPane());
  EXPECT_EQ(lone.followerCount(), 0u);

  // Presses nested around a pane, the inner one destroyed with the pane in
  // it: the pane's unsubscribe must not reach into the dying press.
  auto* outer = new ElasticPress(nullptr, f.surface.get());
  auto* inner = new ElasticPress();
  outer->setChild(inner);
  inner->setChild(new GooPane());
  EXPECT_EQ(outer->followerCount(), 1u);
  EXPECT_EQ(inner->followerCount(), 1u);
  outer->setChild(nullptr);
  EXPECT_EQ(outer->followerCount(), 0u);
}

TEST(LiquidGlassGoo, UniformsPlaceEachRectInItsSlot) {
  const std::vector<QRectF> rects = {QRectF(0, 0, 100, 40), QRectF(103, 4, 32, 32)};
  const GooValues v = gooUniforms(rects, {12}, 6.5);
  const std::vector<double> head(v.begin(), v.begin() + 8);
  EXPECT_EQ(head, (std::vector<double>{50, 20, 50, 20, 119, 20, 16, 16}));
  EXPECT_EQ(v[24], 2);
  EXPECT_EQ(v[25], 12);
  EXPECT_EQ(v[26], 0);
  EXPECT_EQ(v[30], 6.5);
  EXPECT_EQ(v[31], 0);
  // The corner fit of half the longer side with half the shorter as radius.
  const SuperellipseOctant wide = superellipseOctant(50, 20);
  EXPECT_EQ(std::vector<double>(v.begin() + 32, v.begin() + 36),
            (std::vector<double>{wide.n, wide.joint.x(), wide.joint.y(), wide.radius}));
  EXPECT_EQ(v[56], wide.center.x());
  EXPECT_EQ(v[57], wide.center.y());
  const SuperellipseOctant square = superellipseOctant(16, 16);
  EXPECT_EQ(v[36], square.n);
  EXPECT_EQ(v[58], square.center.x());
  // Unused slots stay zero.
  for (int i : {8, 23, 40, 55, 60, 67}) EXPECT_EQ(v[i], 0) << i;

  // Seven rects: six slots, the full count, necks only between slotted rects.
  std::vector<QRectF> seven;
  for (int i = 0; i < 7; ++i) seven.emplace_back(i * 50.0, 0, 48, 48);
  const GooValues many = gooUniforms(seven, {8, 9, 10, 11, 12, 13}, std::nullopt);
  EXPECT_EQ(many[24], 7);
  EXPECT_EQ(std::vector<double>(many.begin() + 25, many.begin() + 30), (std::vector<double>{8, 9, 10, 11, 12}));
  EXPECT_EQ(many[20], 274);  // slot 5: the sixth rect's centre x
  EXPECT_EQ(many[30], 0);
  // A smoothing list shorter than the pairs leaves the missing necks at 0.
  EXPECT_EQ(gooUniforms(seven, {8}, std::nullopt)[26], 0);
  EXPECT_EQ(gooUniforms({}, {}, std::nullopt), noGoo());
}

TEST(GooSurface, GlassPaintsTheOutlineThroughThePanePainter) {
  ScopedVirtualClock clock;
  SurfaceFixture f;
  f.paneAt(10);
  auto* press = new ElasticPress(new GooPane(), f.surface.get());
  press->setGeometry(113, 30, 100, 40);
  f.paneAt(260);
  const LiquidGlassStyle style = LiquidGlassStyle::regular(*seededColorScheme(Brightness::light, 0xFF3F6F9F));

  renderOf(*f.surface);
  EXPECT_EQ(f.surface->glassPane(), nullptr);  // colour only: no painter yet
  EXPECT_FALSE(f.surface->needsCompositing());
  f.surface->setGlass(style);
  EXPECT_TRUE(f.surface->needsCompositing());
  const QImage glassy = renderOf(*f.surface);
  ASSERT_NE(f.surface->glassPane(), nullptr);
  const LiquidGlassLayer* layer = f.surface->glassPane()->layer();
  ASSERT_NE(layer, nullptr);
  EXPECT_TRUE(layer->isGoo);
  EXPECT_EQ(layer->rect, QRectF(10, 30, 350, 40));
  EXPECT_EQ(layer->goo[24], 3);
  EXPECT_EQ(layer->goo[0], 50);  // first rect's centre, relative to the bounds
  EXPECT_EQ(layer->goo[25], 8);
  // At rest the first pane leads: no glow strength, centred on it.
  EXPECT_EQ(layer->glow.strength, 0);
  EXPECT_EQ(layer->glow.center, QPointF(50, 20));
  // The frost, not the fill colour, shows inside the outline; outside, nothing.
  EXPECT_NE(glassy.pixelColor(60, 50), QColor(Qt::red));
  EXPECT_EQ(glassy.pixelColor(236, 50), QColor(Qt::white));

  // Pressed, the middle pane leads; a pointer down outside it leaves the glow
  // at its centre, one inside it moves the glow there.
  press->press(press->mapToGlobal(QPointF(50, 20)));
  clock->pumpUntilIdle();
  const auto pointerAt = [&](PointerEventType type, QPointF local) {
    PointerEvent e;
    e.type = type;
    e.pointer = 7;
    e.position = f.surface->mapToGlobal(local);
    e.buttons = Qt::LeftButton;
    e.timeStamp = clock->now();
    std::vector<GestureRecognizer*> path;
    if (type == PointerEventType::down) path = GestureDetector::of(f.surface.get())->recognizers();
    GestureBinding::instance().handlePointerEvent(e, path);
  };
  pointerAt(PointerEventType::down, {40, 50});
  pointerAt(PointerEventType::up, {40, 50});
  EXPECT_EQ(f.surface->lastPointer(), QPointF(40, 50));
  renderOf(*f.surface);
  layer = f.surface->glassPane()->layer();
  const double lift = ElasticPress::pressOf(press->child());
  EXPECT_NEAR(layer->glow.strength, lift * 0.16, 1e-12);
  EXPECT_GT(layer->glow.strength, 0.15);
  const QRectF swollen = ElasticPress::paintBoundsOf(press->child()).translated(113, 30);
  const QPointF origin = layer->rect.topLeft();
  EXPECT_NEAR(layer->glow.center.x(), swollen.center().x() - origin.x(), 1e-9);
  EXPECT_NEAR(layer->glow.center.y(), swollen.center().y() - origin.y(), 1e-9);
  EXPECT_NEAR(layer->glow.radius, swollen.height() / std::sqrt(2.0), 1e-9);
  EXPECT_EQ(layer->goo[25], 8 + 8 * lift);
  pointerAt(PointerEventType::down, {150, 45});
  pointerAt(PointerEventType::move, {170, 40});
  pointerAt(PointerEventType::up, {170, 40});
  renderOf(*f.surface);
  EXPECT_EQ(f.surface->glassPane()->layer()->glow.center, QPointF(170, 40) - origin);

  // No visible panes: the glass goes away.
  for (GooPane* pane : f.surface->panes()) pane->hide();
  renderOf(*f.surface);
  EXPECT_EQ(f.surface->glassPane()->layer(), nullptr);
  for (GooPane* pane : f.surface->panes()) pane->show();
  renderOf(*f.surface);
  EXPECT_NE(f.surface->glassPane()->layer(), nullptr);
  // Back to colour: the glass is cleared and the fill returns.
  f.surface->setGlass(std::nullopt);
  EXPECT_FALSE(f.surface->needsCompositing());
  EXPECT_EQ(renderOf(*f.surface).pixelColor(60, 50), QColor(Qt::red));
  EXPECT_EQ(f.surface->glassPane()->layer(), nullptr);
}

}  // namespace
}  // namespace quorvex::ui
