#include "app/ui_toolkit/card_surface.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layer.h"
#include "app/ui_toolkit/press_region.h"
#include "app/ui_toolkit/press_surface.h"
#include "app/ui_toolkit/theme.h"
#include "tests/support/painting.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <memory>

namespace quorvex::ui {
namespace {

// A child of fixed size that counts the presses it receives.
class CardProbeChild : public View {
 public:
  explicit CardProbeChild(QSizeF size) : size_(size) {}
  QSizeF measure(const BoxConstraints& c) const override { return c.constrain(size_); }
  int presses = 0;

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    ++presses;
    e->ignore();  // handled nothing: Qt hands it on to the card
  }

 private:
  QSizeF size_;
};

std::function<QSizeF(const BoxConstraints&)> cardFixedChild(QSizeF s) {
  return [s](const BoxConstraints& c) { return c.constrain(s); };
}

TEST(CardSurfaceLayout, Table) {
  const qreal inf = BoxConstraints::kInfinity;
  struct Case {
    const char* name;
    BoxConstraints c;
    CardSurfaceMetrics m;
    std::optional<QSizeF> child;
    QSizeF box;
    QRectF surface;
    QPointF childOffset;
  };
  const Case cases[] = {
      {"minimum, padding and tap target", BoxConstraints::loose({300, 300}),
       {{80, inf, 32, inf}, QMarginsF(6, 6, 6, 6), {48, 48}, false}, QSizeF(10, 10), {80, 48}, {0, 8, 80, 32}, {35, 19}},
      {"nothing but a tap target", BoxConstraints::loose({300, 300}), {{}, {}, {48, 48}, false}, std::nullopt, {48, 48},
       {24, 24, 0, 0}, {24, 24}},
      {"a small button grows to its tap target", BoxConstraints::loose({300, 300}),
       {{40, inf, 24, inf}, {}, {48, 48}, false}, QSizeF(20, 10), {48, 48}, {4, 12, 40, 24}, {14, 19}},
      {"tight constraints beat the tap target", BoxConstraints::tight({40, 30}), {{}, {}, {48, 48}, false},
       QSizeF(10, 10), {40, 30}, {0, 0, 40, 30}, {15, 10}},
      {"a filling child takes the padded area", BoxConstraints::tightFor(100, 40),
       {{}, QMarginsF(8, 4, 8, 4), {}, true}, QSizeF(10, 10), {100, 40}, {0, 0, 100, 40}, {8, 4}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const auto g = layoutCardSurface(k.c, k.m, k.child ? cardFixedChild(*k.child) : nullptr);
    EXPECT_EQ(g.box, k.box);
    EXPECT_EQ(g.surface, k.surface);
    EXPECT_EQ(g.childOffset, k.childOffset);
  }
}

TEST(CardSurfaceLayout, IntrinsicsAndEnforce) {
  const CardSurfaceMetrics m{{64, BoxConstraints::kInfinity, 40, BoxConstraints::kInfinity}, QMarginsF(10, 2, 10, 2), {48, 48}, false};
  EXPECT_EQ(cardSurfaceIntrinsic(true, 30.0, m), 64);   // the minimum wins
  EXPECT_EQ(cardSurfaceIntrinsic(true, 60.0, m), 80);   // child plus padding
  EXPECT_EQ(cardSurfaceIntrinsic(false, 20.0, m), 48);  // the tap target
  EXPECT_EQ(cardSurfaceIntrinsic(true, std::nullopt, CardSurfaceMetrics{}), 0);
  EXPECT_EQ(cardSurfaceChildExtent(true, 30, m), 26);
  EXPECT_EQ(cardSurfaceChildExtent(false, 10, m), 0);
  const BoxConstraints e = enforce({80, 1000, 32, 1000}, BoxConstraints{0, 100, 40, 60});
  EXPECT_EQ(e, (BoxConstraints{80, 100, 40, 60}));
}

// Sends a press and a release where Qt would: to the innermost widget.
void cardClick(QWidget& window, QPointF at, bool release = true) {
  QWidget* target = window.childAt(at.toPoint());
  if (!target) target = &window;
  const QPointF local = target->mapFrom(&window, at);
  const QPointF global = window.mapToGlobal(at);
  QMouseEvent down(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &down);
  if (!release) return;
  QMouseEvent up(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(target, &up);
}

struct CardFixture {
  QWidget window;
  PressSurface* card;
  CardProbeChild* child;
  int taps = 0;
  explicit CardFixture(PressLook look = PressLook::tint) {
    window.resize(200, 100);
    card = new PressSurface(&window);
    card->setLook(look);
    card->setMinimum({80, BoxConstraints::kInfinity, 32, BoxConstraints::kInfinity});
    card->setPadding(QMarginsF(6, 6, 6, 6));
    card->setTapTarget({48, 48});
    card->setColor(Color::fromArgb(0xFF646464));
    child = new CardProbeChild({10, 10});
    card->setChild(child);
    card->setOnPressed([this] { ++taps; });
    card->setGeometry(QRect(QPoint(10, 10), card->sizeHint()));
    window.show();
  }
};

TEST(CardSurface, TapTargetMarginPressesTheCardButNotTheChild) {
  ScopedVirtualClock clock;
  CardFixture f;
  EXPECT_EQ(f.card->size(), QSize(80, 48));
  EXPECT_EQ(f.child->geometry(), QRect(35, 19, 10, 10));
  EXPECT_EQ(f.card->surfaceRect(), QRectF(0, 8, 80, 32));
  // 3 px above the drawn surface, straight above the child.
  cardClick(f.window, QPointF(10 + 40, 10 + 5), false);
  EXPECT_EQ(f.card->pressValue(), 1.0);
  EXPECT_EQ(f.child->presses, 0);
  cardClick(f.window, QPointF(10 + 40, 10 + 5));
  clock->pumpUntilIdle();
  EXPECT_EQ(f.taps, 1);
  EXPECT_EQ(f.child->presses, 0);
  // On the child itself, the press reaches it and still presses the card.
  cardClick(f.window, QPointF(10 + 40, 10 + 24));
  clock->pumpUntilIdle();
  EXPECT_EQ(f.child->presses, 1);
  EXPECT_EQ(f.taps, 2);
}

TEST(CardSurface, ANestedInteractiveSurfaceKeepsTheOuterOneUnpressed) {
  ScopedVirtualClock clock;
  QWidget window;
  window.resize(200, 200);
  auto* outer = new PressSurface(&window);
  outer->setLook(PressLook::tint);
  outer->setPadding(QMarginsF(20, 20, 20, 20));
  int outerTaps = 0, innerTaps = 0;
  outer->setOnPressed([&] { ++outerTaps; });
  auto* inner = new PressSurface();
  inner->setLook(PressLook::tint);
  inner->setMinimum({40, BoxConstraints::kInfinity, 40, BoxConstraints::kInfinity});
  inner->setOnPressed([&] { ++innerTaps; });
  outer->setChild(inner);
  outer->setGeometry(QRect(QPoint(0, 0), outer->sizeHint()));
  window.show();
  ASSERT_EQ(outer->size(), QSize(80, 80));
  cardClick(window, QPointF(40, 40), false);
  EXPECT_EQ(inner->pressValue(), 1.0);
  EXPECT_EQ(outer->pressValue(), 0.0);
  cardClick(window, QPointF(40, 40));
  clock->pumpUntilIdle();
  EXPECT_EQ(innerTaps, 1);
  EXPECT_EQ(outerTaps, 0);
  // The outer padding is the outer card's own.
  cardClick(window, QPointF(5, 5));
  clock->pumpUntilIdle();
  EXPECT_EQ(outerTaps, 1);
  // A disabled inner surface no longer claims the press.
  inner->setDisabled(true);
  cardClick(window, QPointF(40, 40));
  clock->pumpUntilIdle();
  EXPECT_EQ(outerTaps, 2);
  EXPECT_EQ(innerTaps, 1);
  // A light press region inside takes its own taps while it has a handler.
  auto* region = new PressRegion();
  int regionTaps = 0;
  region->setOnPressed([&] { ++regionTaps; });
  outer->setChild(region);
  outer->setMinimum({80, BoxConstraints::kInfinity, 80, BoxConstraints::kInfinity});
  outer->setChildFills(true);
  QApplication::processEvents();  // the replaced child goes
  cardClick(window, QPointF(40, 40));
  clock->pumpUntilIdle();
  EXPECT_EQ(regionTaps, 1);
  EXPECT_EQ(outerTaps, 2);
  region->setOnPressed(nullptr);
  cardClick(window, QPointF(40, 40));
  clock->pumpUntilIdle();
  EXPECT_EQ(outerTaps, 3);
}

QImage cardRender(QWidget& w, QColor background) {
  return testing_support::renderedOn(w, background, QWidget::DrawChildren);
}

// A fill painted again (a table's striped rows, every poll) writes exactly
// the pixels the anti-aliased outline gives, whole or in part (a cell's
// text changed above it): tiles inside, across the edges and over the
// corners, whole pixels and a half-pixel offset, opaque and translucent
// fills on light and dark, over a backing store with and without alpha.
TEST(CardSurface, PartialRepaintsMatchTheWholeOutlinePixelForPixel) {
  struct Case {
    const char* name;
    QSize widget, box;
    CornerRadii radii;
    QRgb background, fill;
    QImage::Format format = QImage::Format_ARGB32_Premultiplied;
  };
  const Case cases[] = {
      {"light row", {640, 36}, {640, 36}, AppRadius::all(8), 0xFFF9F9FF, 0xFFECEDF4},
      {"dark row", {640, 36}, {640, 36}, AppRadius::all(8), 0xFF111318, 0xFF1D2024},
      {"dark row, no alpha", {640, 36}, {640, 36}, AppRadius::all(8), 0xFF111318, 0xFF1D2024, QImage::Format_RGB32},
      {"translucent, no alpha", {300, 44}, {300, 44}, AppRadius::all(8), 0xFF111318, 0x40FFFFFF, QImage::Format_RGB32},
      {"chip", {60, 18}, {60, 18}, AppRadius::all(8), 0xFFF9F9FF, 0xFFDDE1F9},
      {"translucent over translucent", {120, 36}, {120, 36}, AppRadius::all(8), 0x80204060, 0x60FFFFFF},
      {"translucent on dark", {300, 44}, {300, 44}, AppRadius::vertical(16, 0), 0xFF111318, 0x40FFFFFF},
      {"unequal corners", {200, 60}, {200, 60}, {24, 4, 0, 12}, 0xFFFFFFFF, 0xFF3E6FD8},
      {"square", {120, 30}, {120, 30}, AppRadius::all(0), 0xFFF9F9FF, 0xFFECEDF4},
      {"half-pixel offset", {201, 36}, {200, 36}, AppRadius::all(8), 0xFF111318, 0xFF1D2024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    auto* card = new PressSurface(&window);
    card->setShape(AppShape::of(c.radii));
    card->setColor(Color::fromArgb(c.fill));
    card->setMinimum({c.box.width() * 1.0, c.box.width() * 1.0, c.box.height() * 1.0, c.box.height() * 1.0});
    card->setGeometry(QRect(QPoint(0, 0), c.widget));
    window.resize(c.widget);
    window.show();
    const QRectF surface = card->surfaceRect();
    ASSERT_EQ(surface.size(), QSizeF(c.box));
    QImage reference(c.widget, c.format);
    reference.fill(QColor::fromRgba(c.background));
    {
      QPainter p(&reference);
      p.setRenderHint(QPainter::Antialiasing);
      p.fillPath(roundedSuperellipsePath(surface, c.radii), QColor::fromRgba(c.fill));
    }
    auto rendered = [&](const QRegion& region) {
      const QRect bounds = region.boundingRect();
      QImage image(bounds.size(), c.format);
      image.fill(QColor::fromRgba(c.background));
      // The region's top left lands on the target offset.
      card->render(&image, QPoint(), region, QWidget::DrawChildren);
      return image;
    };
    // Twice whole: the second paint is the first of the same fill again.
    EXPECT_EQ(rendered(QRegion(card->rect())), reference);
    EXPECT_EQ(rendered(QRegion(card->rect())), reference);
    int differing = 0;
    const QSize tile(37, 9);
    for (int y = -4; y < c.widget.height(); y += 5)
      for (int x = -10; x < c.widget.width(); x += 23) {
        const QRect at = QRect(QPoint(x, y), tile) & card->rect();
        if (at.isEmpty()) continue;
        // With a second rectangle, as two cells changing at once give.
        const QRect other = QRect(QPoint(c.widget.width() - x - 20, y), QSize(20, 7)) & card->rect();
        for (const QRegion& region : {QRegion(at), QRegion(at).united(other)}) {
          const QImage got = rendered(region);
          const QPoint from = region.boundingRect().topLeft();
          for (const QRect& r : region)
            if (got.copy(r.translated(-from)) != reference.copy(r)) ++differing;
        }
      }
    EXPECT_EQ(differing, 0);
  }
}

TEST(CardSurface, TintLayerOnlyWhilePressed) {
  ScopedVirtualClock clock;
  for (Brightness b : {Brightness::dark, Brightness::light}) {
    SCOPED_TRACE(toString(b));
    CardFixture f;
    new Theme(&f.window, ThemeData::make({.brightness = b}));
    f.card->notifyDependencies();
    ASSERT_EQ(f.card->brightness(), b);
    EXPECT_EQ(layerEffectOf(f.card), nullptr);
    const QPoint at(10 + 4, 10 + 24);  // on the surface, off the child
    const QImage rest = cardRender(f.window, Qt::transparent);
    EXPECT_EQ(rest.pixelColor(at), QColor(100, 100, 100));
    cardClick(f.window, QPointF(at), false);
    ASSERT_NE(layerEffectOf(f.card), nullptr);
    const QImage pressed = cardRender(f.window, Qt::transparent);
    if (b == Brightness::dark) {
      // 100 moved 20 % toward white: 100 × 0.8 + 51.
      EXPECT_NEAR(pressed.pixelColor(at).red(), 131, 1);
      EXPECT_EQ(pressed.pixelColor(at).alpha(), 255);
    } else {
      // 191/255 of opacity; the raster blend rounds down by one more.
      EXPECT_NEAR(qAlpha(pressed.pixel(at)), 0.75 * qAlpha(rest.pixel(at)), 1.5);
    }
    cardClick(f.window, QPointF(at));  // release: eases back over 250 ms
    EXPECT_NE(layerEffectOf(f.card), nullptr);
    clock->pumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(f.card->pressValue(), 0.0);
    EXPECT_EQ(layerEffectOf(f.card), nullptr);
  }
}

TEST(CardSurface, InkAndHoverBlendOverTheFill) {
  QWidget window;
  auto* card = new CardSurface(&window);
  card->setFill(Color::fromArgb(0xFF000000));
  card->setPreviousFill(Color::fromArgb(0xFF000000));
  card->setInkColor(Color::fromArgb(0xFFFFFFFF).withAlpha(0.2));
  card->setLook(PressLook::ink);
  AnimationController pressed(nullptr, {.value = 0.5});
  card->setPressed(&pressed);
  // Half strength: the ink at half its alpha (0.1) over black.
  EXPECT_NEAR(card->paintedColor().red, 0.1, 1e-3);
  card->setLook(PressLook::none);
  EXPECT_EQ(card->paintedColor(), Color::fromArgb(0xFF000000));
  card->setPressed(nullptr);
}

// A child that moves into the new child (a button's content into its
// backdrop pane) keeps no clip from its old size: it would cut a label that
// grew later.
TEST(CardSurface, AChildMovedIntoItsSuccessorLosesTheOldClip) {
  CardFixture f;
  f.card->setShape(RoundedSuperellipseBorder{AppRadius::all(8)});
  f.card->setClipsChild(true);
  QWidget* content = f.child;
  ASSERT_FALSE(layerOf(content).clip.isEmpty());
  auto* pane = new CardProbeChild({40, 10});
  content->setParent(pane);
  f.card->setChild(pane);
  EXPECT_EQ(content->parentWidget(), pane);
  EXPECT_TRUE(layerOf(content).clip.isEmpty());
  EXPECT_FALSE(layerOf(pane).clip.isEmpty());
}

}  // namespace
}  // namespace quorvex::ui
