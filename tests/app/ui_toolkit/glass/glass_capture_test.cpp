/*
 * Runs the glass effect end to end on real widgets: a window with striped content is rendered into
 * an image, and the tests then look at what the host captured and what each pane received. One
 * render is one pass, in which the host captures the backdrop behind its panes into atlases and
 * each pane gets a picture cut to its shape. Counters on the host's layer tell whether an atlas
 * was rendered again or reused. Those results carry over between paints of the same window, so the
 * order of changes and paint calls matters within a test.
 */
#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/layer.h"
#include "tests/support/painting.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace quorvex::ui {
namespace {

// Vertical stripes of two colours, 10 px wide.
class Stripes : public QWidget {
 public:
  explicit Stripes(QWidget* parent) : QWidget(parent) {}
  // Even stripes use a and odd ones b, starting with a at x = 0. The tests change them directly,
  // so they must call update() themselves.
  QColor a = QColor(255, 0, 0), b = QColor(0, 0, 255);

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    for (int x = 0, i = 0; x < width(); x += 10, ++i) p.fillRect(x, 0, 10, height(), i % 2 ? b : a);
  }
};

using Block = testing_support::SolidBlock;

// A pane that shows its backdrop as it is.
LiquidGlassStyle clearGlass(double blur = 0) {
  LiquidGlassStyle s;
  s.blur = blur;
  s.saturation = 1;
  s.brightness = 1;
  s.highlight = 0;
  s.refraction = 0;
  return s;
}

// A window holding a host, its content and stripes over the whole content. Panes and other widgets
// added later are stacked above the stripes, and so the stripes are part of their backdrop.
struct GlassWindow {
  QWidget window;
  LiquidGlassHost* host;
  QWidget* content;
  Stripes* stripes;

  explicit GlassWindow(QSize size = QSize(300, 200)) {
    window.resize(size);
    host = new LiquidGlassHost(&window);
    host->setGeometry(QRect(QPoint(0, 0), size));
    host->setGlassEnabled(true);
    content = new QWidget();
    host->setChild(content);
    stripes = new Stripes(content);
    // Read after setChild, so the stripes take the size the content has inside the host and not
    // that of a fresh widget.
    stripes->setGeometry(content->rect());
  }
  LiquidGlass* pane(QRect at, const LiquidGlassStyle& style = clearGlass(), QWidget* parent = nullptr) {
    auto* g = new LiquidGlass(parent ? parent : content);
    g->setGlassStyle(style);
    g->setBorderRadius(AppRadius::all(10));
    g->setGeometry(at);
    g->show();
    return g;
  }
  // Renders the window synchronously into an image at pixel ratio 1, so a test needs neither a
  // visible window nor an event loop, and decides itself when a pass happens.
  QImage paint() {
    QImage img(window.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    window.render(&img);
    return img;
  }
  // Needs a host that has a layer. After setGlassEnabled(false) and a paint there is none, so a
  // test must then ask the host directly.
  const LiquidGlassHostLayer& layer() const { return *host->hostLayer(); }
};

// Dereferences the pane's layer unchecked, which is why the tests paint the window before they
// call it.
const GlassPanePicture& pictureOf(LiquidGlass* g) { return g->pane().layer()->picture(); }

TEST(GlassCapture, UnchangedFramesRenderNoAtlasAndChangesRenderOne) {
  GlassWindow w;
  LiquidGlass* pane = w.pane(QRect(40, 40, 120, 60), clearGlass(3));
  w.paint();
  ASSERT_NE(w.host->hostLayer(), nullptr);
  EXPECT_EQ(w.layer().atlasRenders(), 1);
  EXPECT_EQ(w.layer().paneCount(), 1u);
  ASSERT_FALSE(pictureOf(pane).isNull());
  const qint64 first = pictureOf(pane).id();

  // Nothing changed: the atlas and the pane's picture stay.
  w.paint();
  w.paint();
  EXPECT_EQ(w.layer().atlasRenders(), 1);
  EXPECT_EQ(w.layer().lastPass().atlasesRendered, 0);
  EXPECT_EQ(pictureOf(pane).id(), first);
  // A repaint that draws the same looks changes nothing either.
  w.stripes->update();
  w.paint();
  EXPECT_EQ(w.layer().atlasRenders(), 1);

  // The backdrop widget changes its looks: one atlas, a new picture.
  w.stripes->a = QColor(0, 160, 0);
  w.stripes->update();
  w.paint();
  EXPECT_EQ(w.layer().atlasRenders(), 2);
  EXPECT_NE(pictureOf(pane).id(), first);
  // It moves: one more.
  w.stripes->move(5, 0);
  w.paint();
  EXPECT_EQ(w.layer().atlasRenders(), 3);
}

TEST(GlassCapture, PaneShowsItsBlurredBackdropAndNothingOutsideItsShape) {
  GlassWindow w;
  LiquidGlass* pane = w.pane(QRect(40, 40, 120, 60), clearGlass(4));
  const QImage shot = w.paint();
  const QImage& img = pictureOf(pane).image;
  ASSERT_EQ(img.size(), QSize(120, 60));
  // Inside: the red and blue stripes blurred into each other.
  const QColor mid = img.pixelColor(60, 30);
  // The picture is in pane coordinates, so (60, 30) is window point (100, 70). A blue stripe ends
  // and a red one starts there, so the blur holds both in similar amounts.
  EXPECT_EQ(mid.alpha(), 255);
  EXPECT_GT(mid.red(), 60);
  EXPECT_GT(mid.blue(), 60);
  // Outside the rounded corners: nothing.
  EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(img.pixel(119, 59)), 0);
  // On screen the corner shows the stripes (sharp), the middle the blend.
  EXPECT_TRUE(shot.pixelColor(40, 40) == QColor(255, 0, 0) || shot.pixelColor(40, 40) == QColor(0, 0, 255));
  EXPECT_GT(shot.pixelColor(100, 70).red(), 60);
  EXPECT_GT(shot.pixelColor(100, 70).blue(), 60);
}

TEST(GlassCapture, LaterWidgetsNeverReachTheBackdrop) {
  GlassWindow w;
  LiquidGlass* pane = w.pane(QRect(40, 40, 120, 60));
  auto* above = new Block(w.content, QColor(0, 255, 0));  // painted after the pane
  above->setGeometry(30, 30, 140, 80);
  w.paint();
  const QImage& img = pictureOf(pane).image;
  ASSERT_FALSE(img.isNull());
  // The pane has no blur, so each point shows stripe colours alone and red and blue add up to 255.
  // Any share of the green block would break both checks.
  for (const QPoint at : {QPoint(60, 30), QPoint(30, 20), QPoint(90, 40)}) {
    const QColor c = img.pixelColor(at);
    EXPECT_EQ(c.green(), 0) << at.x();
    EXPECT_EQ(c.red() + c.blue(), 255) << at.x();
  }
}

TEST(GlassCapture, PlainContainersBetweenTheBackdropAndThePaneAddNothing) {
  GlassWindow w;
  w.stripes->hide();
  auto* page = new Block(w.content, QColor(200, 0, 0));
  page->setGeometry(w.content->rect());
  // Not painting anything itself, as on screen: no window colour either.
  auto* holder = new QWidget(page);
  holder->setGeometry(page->rect());
  LiquidGlass* pane = w.pane(QRect(40, 40, 120, 60), clearGlass(), holder);
  w.paint();
  const QImage& img = pictureOf(pane).image;
  ASSERT_FALSE(img.isNull());
  // An exact match is possible because the page is one flat colour and the pane neither blurs nor
  // tints it. A background painted by holder would replace that colour.
  EXPECT_EQ(img.pixelColor(60, 30), QColor(200, 0, 0));
}

TEST(GlassCapture, OverlappingPanesStackUnlessGrouped) {
  {
    GlassWindow w;
    LiquidGlassStyle green = clearGlass();
    green.tint = Color::fromArgb(0xFF00FF00);
    LiquidGlass* lower = w.pane(QRect(20, 20, 120, 80), green);
    LiquidGlass* upper = w.pane(QRect(100, 60, 120, 80));
    w.paint();
    // The panes overlap from (100, 60) to (140, 100), so the upper one has to wait for the lower
    // one's glass and needs a second atlas. Its picture point (20, 20) is window point (120, 80),
    // inside that overlap.
    EXPECT_EQ(w.layer().lastPass().depths, (std::vector<int>{0, 1}));
    EXPECT_EQ(w.layer().atlases().size(), 2u);
    // The upper pane sees the lower pane's glass behind it.
    EXPECT_EQ(pictureOf(upper).image.pixelColor(20, 20), QColor(0, 255, 0));
    EXPECT_FALSE(pictureOf(lower).isNull());
  }
  {
    GlassWindow w;
    auto* group = new QWidget(w.content);
    group->setGeometry(w.content->rect());
    new LiquidGlassGroup(group);
    w.pane(QRect(20, 20, 120, 80), clearGlass(), group);
    w.pane(QRect(100, 60, 120, 80), clearGlass(), group);
    w.paint();
    // The same two rectangles as above, but panes of one group do not see each other, so a single
    // atlas serves both.
    EXPECT_EQ(w.layer().lastPass().depths, (std::vector<int>{0, 0}));
    EXPECT_EQ(w.layer().atlases().size(), 1u);
  }
}

TEST(GlassCapture, OffscreenLayersAreTheirPanesRootAndFadesAreNot) {
  GlassWindow w;
  LiquidGlass* outside = w.pane(QRect(20, 20, 120, 80));
  auto* card = new Block(w.content, QColor(0, 200, 0));
  card->setGeometry(60, 40, 200, 140);
  LayerInfo half;
  half.opacity = 0.5;
  setLayer(card, half);
  // In window coordinates this pane starts at (80, 60) and overlaps the outside one up to (140,
  // 100). Under a shared root that would give depths 0 and 1.
  LiquidGlass* inside = w.pane(QRect(20, 20, 120, 80), clearGlass(), card);
  w.paint();
  // The faded card draws offscreen: its pane sees the card alone, replaces
  // the card's pixels under it, and the pane outside never raises it.
  EXPECT_EQ(w.layer().lastPass().depths, (std::vector<int>{0, 0}));
  EXPECT_EQ(pictureOf(inside).mode, QPainter::CompositionMode_Source);
  EXPECT_EQ(pictureOf(inside).image.pixelColor(60, 40), QColor(0, 200, 0));
  EXPECT_EQ(pictureOf(outside).mode, QPainter::CompositionMode_SourceOver);

  // A glass fade is no offscreen root: its pane sees the stripes through
  // the faded content around it.
  setGlassLayerKind(card, GlassLayerKind::fade);
  card->update();
  w.paint();
  EXPECT_EQ(pictureOf(inside).mode, QPainter::CompositionMode_SourceOver);
  const QColor seen = pictureOf(inside).image.pixelColor(60, 40);
  // Picture point (60, 40) is window point (140, 100), just past the outside pane and on a red
  // stripe. The card's green of 200 at half opacity over it leaves green at 100 and red at about
  // 128.
  EXPECT_NEAR(seen.green(), 100, 3);
  EXPECT_GT(seen.red() + seen.blue(), 100);
}

TEST(GlassCapture, StandardQualityDropsTheHazeCapture) {
  LiquidGlassStyle hazy = clearGlass(2);
  hazy.haze = 0.7;
  hazy.hazeBlur = 8;
  for (const auto& [quality, bands] : {std::pair{LiquidGlassQuality::ultra, 2}, std::pair{LiquidGlassQuality::standard, 1}}) {
    GlassWindow w;
    new LiquidGlassScope(&w.window, true, quality);
    w.pane(QRect(40, 40, 120, 60), hazy);
    w.paint();
    ASSERT_EQ(w.layer().atlases().size(), 1u);
    // The haze has its own blur, 8 against the pane's 2, so its capture takes a band of its own in
    // the same atlas. At standard quality only the pane's band is left.
    EXPECT_EQ(static_cast<int>(w.layer().atlases()[0].bands.size()), bands);
  }
}

TEST(GlassCapture, PanesLeavingDropTheirCaptureAndTheAtlas) {
  GlassWindow w;
  LiquidGlass* pane = w.pane(QRect(40, 40, 120, 60));
  w.paint();
  EXPECT_EQ(w.layer().atlases().size(), 1u);
  delete pane;
  w.paint();
  EXPECT_TRUE(w.layer().atlases().empty());
  EXPECT_EQ(w.layer().paneCount(), 0u);
  // Disabling the host lets its layer go: panes draw their frost again.
  LiquidGlass* again = w.pane(QRect(40, 40, 120, 60));
  w.paint();
  EXPECT_FALSE(pictureOf(again).isNull());
  // The pane outlives the host's layer: its captured picture goes, and painting falls back to the
  // frost the pane makes itself.
  w.host->setGlassEnabled(false);
  w.paint();
  EXPECT_EQ(w.host->hostLayer(), nullptr);
  EXPECT_TRUE(pictureOf(again).isNull());
  EXPECT_FALSE(again->pane().layer()->frostPicture().isNull());
}

TEST(GlassCapture, NestedHostsLeaveTheCaptureToTheOuterOne) {
  GlassWindow w;
  auto* inner = new LiquidGlassHost(w.content);
  inner->setGeometry(w.content->rect());
  inner->setGlassEnabled(true);
  auto* innerContent = new QWidget();
  inner->setChild(innerContent);
  LiquidGlass* pane = w.pane(QRect(40, 40, 120, 60), clearGlass(), innerContent);
  w.paint();
  EXPECT_EQ(w.layer().paneCount(), 1u);
  ASSERT_NE(inner->hostLayer(), nullptr);
  // The inner host does have a layer, but it takes no panes while an outer host captures in the
  // same pass. Otherwise the pane would be captured twice.
  EXPECT_EQ(inner->hostLayer()->paneCount(), 0u);
  EXPECT_FALSE(pictureOf(pane).isNull());
  // Rendered on its own, after another pass somewhere else, it captures itself.
  raiseGlassFrameNumber();
  QImage alone(inner->size(), QImage::Format_ARGB32_Premultiplied);
  // Rendering starts at the inner host, so the outer one does not paint and the inner one takes
  // the pane over. The raised frame number marks this as a new pass.
  inner->render(&alone);
  EXPECT_EQ(inner->hostLayer()->paneCount(), 1u);
}

TEST(GlassCapture, UnchangedBandsAreCopiedWhereAllowed) {
  GlassWindow w(QSize(400, 200));
  auto* left = new Block(w.content, QColor(200, 0, 0));
  left->setGeometry(0, 0, 150, 200);
  auto* right = new Block(w.content, QColor(0, 0, 200));
  right->setGeometry(250, 0, 150, 200);
  w.pane(QRect(20, 60, 100, 60), clearGlass(2));
  // The blurs differ so that the panes land in separate bands. The left pane is also far enough
  // from the right block, which starts at x = 250, to be untouched by its colour.
  w.pane(QRect(280, 60, 100, 60), clearGlass(5));
  w.host->hostLayer();
  w.paint();
  w.host->hostLayer()->copyUnchangedBands = true;
  right->setColor(QColor(0, 200, 200));
  w.paint();
  // Only the band of the right pane has a changed backdrop; the left one is copied. With copying
  // switched off below, the same kind of change draws both bands again.
  EXPECT_EQ(w.layer().lastPass().bandsCopied, 1);
  EXPECT_EQ(w.layer().lastPass().bandsDrawn, 1);
  w.host->hostLayer()->copyUnchangedBands = false;
  right->setColor(QColor(0, 100, 200));
  w.paint();
  EXPECT_EQ(w.layer().lastPass().bandsCopied, 0);
  EXPECT_EQ(w.layer().lastPass().bandsDrawn, 2);
}

TEST(GlassCapture, AnEvenVeilBecomesTheFlatTint) {
  GlassWindow w;
  AnimationController fade;
  auto* veil = new LiquidGlassVeil(w.content);
  veil->setGeometry(w.content->rect());
  // The animation value is the alpha of a black veil, so the stripes under it keep 1 - t of their
  // light: red plus blue goes from about 204 at 0.2 to about 102 at 0.6.
  veil->setColor(&fade, [](double t) { return std::optional<Color>(Color{static_cast<float>(t), 0, 0, 0}); });
  fade.setValue(0.2);
  LiquidGlass* pane = w.pane(QRect(40, 40, 120, 60));
  w.paint();
  const int renders = w.layer().atlasRenders();
  const QColor before = pictureOf(pane).image.pixelColor(60, 30);
  fade.setValue(0.6);
  w.paint();
  // The veil's colour changed, the atlas did not; the pane darkened.
  EXPECT_EQ(w.layer().atlasRenders(), renders);
  const QColor after = pictureOf(pane).image.pixelColor(60, 30);
  EXPECT_LT(after.red() + after.blue(), before.red() + before.blue());
}

// A widget that paints its pane only in its paint: the host meets it one
// pass late and is asked for that pass.
class LatePane : public QWidget {
 public:
  // The pane's callback does nothing here, because the test starts the second pass itself.
  explicit LatePane(QWidget* parent) : QWidget(parent), pane([] {}) {}
  LiquidGlassPane pane;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    pane.paint(p, QRectF(10, 10, 80, 40), LiquidGlassCorners::circular(8), clearGlass());
  }
};

TEST(GlassCapture, APaneMetLateIsCapturedOnTheNextPass) {
  GlassWindow w;
  auto* late = new LatePane(w.content);
  late->setGeometry(50, 50, 100, 60);
  w.paint();
  ASSERT_NE(late->pane.layer(), nullptr);
  // The host's capture is already over when paintEvent first shows it the pane, so the layer
  // exists but has no picture yet.
  EXPECT_TRUE(late->pane.layer()->picture().isNull());  // frost this time
  w.paint();
  EXPECT_FALSE(late->pane.layer()->picture().isNull());
  // The rectangle is in the widget's own coordinates, without the widget's offset of (50, 50).
  EXPECT_EQ(late->pane.layer()->picture().rect, QRectF(10, 10, 80, 40));
}

}  // namespace
}  // namespace quorvex::ui
