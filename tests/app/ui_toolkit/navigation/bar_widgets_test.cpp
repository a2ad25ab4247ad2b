/*
 * Drives the navigation bar and the floating dock as real Qt widgets: the tests send synthetic
 * key, mouse and hover events, advance a virtual clock so that animations finish without waiting,
 * then read accessors or rendered pixels. A choice leaves through onSelected and changes nothing
 * by itself; the selection moves when the host calls setSelectedIndex. DockWidgetTest shares one
 * six-slot dock that starts with glass off. The later tests build their own stacks of theme, glass
 * host, page and dock, because they measure how the pill, its shadow and its labels look against a
 * known page.
 */
#include "app/ui_toolkit/buttons/tooltip.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/layout/elastic_press.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/navigation/navigation_bar.h"
#include "app/ui_toolkit/navigation/dock_geometry.h"
#include "app/ui_toolkit/navigation/navigation_dock.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/theme.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <gtest/gtest.h>

namespace quorvex::ui {
namespace {

using namespace std::chrono_literals;

// Delivers a key press with no matching release, so a test using it proves that the press alone
// activates. sendEvent runs the handler before it returns and goes straight to w, whatever widget
// holds the focus.
void sendKey(QWidget* w, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
}

// Checks that the bar reports a key pick without acting on it. The picks are 1, which is already
// selected, and then 2, yet selectedIndex() stays 1 because the callback here just records.
TEST(NavigationBar, KeyboardPicksEvenTheSelectedCellAndTheIndicatorFollows) {
  ScopedVirtualClock clock;
  QWidget root;
  root.resize(400, 80);
  auto* bar = new NavigationBar(&root);
  bar->setGeometry(0, 0, 400, 80);
  std::vector<int> picks;
  bar->onSelected = [&](int i) { picks.push_back(i); };
  bar->setDestinations({{Glyphs::search(), "One"}, {Glyphs::edit(), "Two"}, {Glyphs::copy(), "Three"}});
  bar->setSelectedIndex(1);
  root.show();
  clock->pumpUntilIdle();
  EXPECT_EQ(bar->cells()[1]->indicator(), 1);
  // Three cells share 400 px, 133.33 each, while widget widths are whole pixels; hence the
  // tolerance of 1.
  EXPECT_NEAR(bar->cells()[1]->width(), 400.0 / 3, 1);
  sendKey(bar->cells()[1], Qt::Key_Space);
  sendKey(bar->cells()[2], Qt::Key_Return);
  EXPECT_EQ(picks, (std::vector<int>{1, 2}));
  EXPECT_EQ(bar->selectedIndex(), 1);  // the host decides
  bar->setSelectedIndex(7);            // matches nothing: no indicator anywhere
  clock->pumpUntilIdle();
  for (auto* c : bar->cells()) EXPECT_TRUE(c->indicatorRect().isEmpty());
  // Reduced motion: the indicator is shown at once.
  new Scope<MediaSettings>(&root, std::make_shared<const MediaSettings>(MediaSettings{true, 1.0, false}));
  // The clock is not pumped between this call and the check, so an animated indicator would still
  // be on its way to 1 and fail.
  bar->setSelectedIndex(0);
  EXPECT_EQ(bar->cells()[0]->indicator(), 1);
}

// A 400 px wide window with six destinations, slot 0 selected and glass off. Six slots do not get
// their full width here, which gives the 53.2 px pitch the tests count with and makes the one long
// label too wide for its cell. The callback records picks and never moves the selection, so slot 0
// stays selected unless a test changes it.
class DockWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root.resize(400, 200);
    glassScope = new LiquidGlassScope(&root, false, LiquidGlassQuality::standard);
    dock = new NavigationDock(&root);
    // The height of 91 is the 8 px gap above the pill, the 62 px pill and the 21 px margin below
    // it.
    dock->setGeometry(0, 100, 400, 91);
    dock->onSelected = [this](int i) { picks.push_back(i); };
    std::vector<NavigationDockDestination> d;
    for (const char* label : {"Dashboard", "Proxies", "Profiles", "Requests", "Connections and more", "Tools"})
      d.push_back({Glyphs::search(), label});
    dock->setDestinations(d);
    dock->setSelectedIndex(0);
    root.show();
  }
  // Declared before root, so it is destroyed after it: the widgets and their animations go away
  // while the virtual clock still exists.
  ScopedVirtualClock clock;
  QWidget root;
  LiquidGlassScope* glassScope = nullptr;
  NavigationDock* dock = nullptr;
  std::vector<int> picks;
};

// Checks the pill's place in the dock and that the dock passes a near miss on to it. The pill is
// 400 - 2 × 21 = 358 px wide, and its inner box, 4 px in on each side, is the 350 px that the
// slots divide.
TEST_F(DockWidgetTest, FramePlacesThePillAndItsHitSlopReachesIt) {
  EXPECT_EQ(dock->pillRect(), QRectF(21, 8, 358, 62));
  EXPECT_EQ(dock->bar()->pillRect().size(), QSizeF(358, 62));
  EXPECT_NEAR(dock->bar()->motion().layout().pitch, 53.2, 1e-9);
  // A press 5 px below the pill, over slot 3, lands on the pill's spine.
  const QPointF below(21 + 4 + 15.4 + 3.5 * 53.2, 8 + 62 + 5);
  QMouseEvent press(QEvent::MouseButtonPress, below, dock->mapToGlobal(below), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(dock, &press);
  // The press is at x = 226.6, y = 75 in the dock, which is x = 205.6 from the pill's left edge
  // and 5 px under its bottom. The hit slop keeps x and moves y to the middle line, so it counts
  // as the centre of slot 3: 4 + 15.4 + 3.5 × 53.2 = 205.6.
  EXPECT_EQ(dock->bar()->motion().activeIndex(), 3);
  QMouseEvent release(QEvent::MouseButtonRelease, below, dock->mapToGlobal(below), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(dock, &release);
  EXPECT_EQ(picks, std::vector<int>{3});
}

// Return on the focused cell 0 reports a pick although 0 is selected; a tap on the selected slot,
// by contrast, reports none in DockMotionTest. Right moves the focus without picking, so the picks
// are 0 and then 1, not three entries.
TEST_F(DockWidgetTest, KeyboardActivatesTheFocusedCellEvenWhenSelected) {
  QApplication::setActiveWindow(&root);
  // Focus that arrives by Tab lands on the selected cell, which is where the arrow key then starts
  // from.
  dock->bar()->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(dock->bar()->focusedCell(), 0);
  sendKey(dock->bar(), Qt::Key_Return);
  sendKey(dock->bar(), Qt::Key_Right);
  sendKey(dock->bar(), Qt::Key_Space);
  EXPECT_EQ(picks, (std::vector<int>{0, 1}));
}

// Paints the pill once into an image and reads what that paint did. At rest the 84 px lens covers
// 0 to 84 of the inner box; slot 0 spans 15.4 to 68.6, slot 1 68.6 to 121.8, and slot 2 starts
// beyond the lens, so two items need the split painting.
TEST_F(DockWidgetTest, OnlyItemsUnderTheLensPaintThroughALayerAndLongLabelsAreCut) {
  QImage image(420, 82, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    dock->bar()->paintPill(p);
  }
  // The lens on slot 0 reaches into slot 1; slots 2 to 5 paint plainly.
  EXPECT_EQ(dock->bar()->splitItemsPainted(), 2);
  EXPECT_TRUE(dock->bar()->labelIsCut(4));
  EXPECT_EQ(dock->bar()->tooltipOf(4), "Connections and more");
  EXPECT_FALSE(dock->bar()->labelIsCut(5));
  EXPECT_EQ(dock->bar()->tooltipOf(5), "");
  // Labels shrink to 90 % at the least. One that is still too wide is cut, and the tooltip then
  // carries its full text.
  EXPECT_GE(dock->bar()->labelScale(), 0.9);
}

// Each cell has a box that carries its tooltip and lies over the pill. The test covers what
// follows from that: the message is empty when the label fits, the box must not swallow the mouse,
// and the boxes come and go with the destinations, even during one of their own events.
TEST_F(DockWidgetTest, CutLabelsCarryATooltipThatShowsOnHover) {
  FloatingNavigationBar* bar = dock->bar();
  ASSERT_NE(bar->tooltipAt(4), nullptr);
  EXPECT_EQ(bar->tooltipAt(4)->message(), "Connections and more");
  EXPECT_EQ(bar->tooltipAt(5)->message(), "");
  // Six destinations give indices 0 to 5; one past the end yields null instead of a tooltip with
  // no text.
  EXPECT_EQ(bar->tooltipAt(6), nullptr);
  // The tooltip sits over its own cell.
  EXPECT_EQ(bar->tooltipAt(4)->target()->geometry(), bar->cellRect(4).toAlignedRect());
  for (int i : {4, 5}) {
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(bar->tooltipAt(i)->target(), &enter);
  }
  // Both boxes got the same Enter event, so the difference comes from the message: an empty one
  // shows nothing.
  EXPECT_TRUE(bar->tooltipAt(4)->isShown());
  EXPECT_FALSE(bar->tooltipAt(5)->isShown());
  // The boxes carrying the tooltips leave hover and presses to the pill.
  QWidget* anchor = bar->tooltipAt(2)->target();
  const QPointF over(anchor->width() / 2.0, anchor->height() / 2.0);
  QMouseEvent hover(QEvent::MouseMove, over, anchor->mapToGlobal(over), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(anchor, &hover);
  clock->pumpUntilIdle();
  // The event went to the anchor in the anchor's own coordinates, yet the pill's hover answers.
  // hoverPos counts in slots, so the middle of box 2 reads as 2, not as a pixel value.
  EXPECT_NEAR(bar->motion().hoverShow().value(), 1, 1e-3);
  EXPECT_NEAR(bar->motion().hoverPos().value(), 2, 0.01);
  QMouseEvent press(QEvent::MouseButtonPress, over, anchor->mapToGlobal(over), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(anchor, &press);
  EXPECT_EQ(bar->motion().activeIndex(), 2);
  // In a wide window every label fits: no tooltip is left.
  dock->setGeometry(0, 100, 1200, 91);
  EXPECT_EQ(bar->tooltipAt(4)->message(), "");

  // A pick that shrinks the dock from inside the event of a cell's box.
  dock->onSelected = [this](int) { dock->setDestinations({{Glyphs::search(), "Only"}}); };
  QWidget* doomed = bar->tooltipAt(5)->target();
  const QPointF at(doomed->width() / 2.0, doomed->height() / 2.0);
  QMouseEvent down(QEvent::MouseButtonPress, at, doomed->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(doomed, &down);
  QMouseEvent up(QEvent::MouseButtonRelease, at, doomed->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  // This release runs the pick, which cuts six destinations down to one while the handler of box 5
  // is still on the stack. That box has to outlive its own event. Nothing below touches doomed,
  // since it may be gone once this returns.
  QApplication::sendEvent(doomed, &up);
  EXPECT_EQ(bar->tooltipAt(1), nullptr);
  // Delivers pending deleteLater calls now, while the test is running, so that a box destroyed at
  // a bad moment shows up here and not in some later test.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Slot rectangles are computed from the start edge and turned into left coordinates in one place.
// Left to right they stay as they are; right to left the new left is width minus the old right.
// Slot 0 spans 15.4 to 68.6, so mirrored it starts at 350 - 68.6 = 281.4.
TEST(DockGeometry, StartEdgeRectsMirrorInRightToLeft) {
  const DockLayout l = dock::dockLayout(350, 6);  // pitch 53.2, inset 15.4
  const double w = 350;
  struct Row {
    QRectF fromStart;
    double ltrLeft, rtlLeft;
  };
  const Row rows[] = {
      {dock::cellRect(l, 0, 54), 15.4, 350 - 15.4 - 53.2},
      {dock::cellRect(l, 5, 54), 15.4 + 5 * 53.2, 15.4},
      {dock::hoverRect(l, 2, 54), 15.4 + 2.5 * 53.2 - 42, 350 - (15.4 + 2.5 * 53.2 + 42)},
  };
  for (const Row& r : rows) {
    EXPECT_NEAR(dock::fromStartEdge(r.fromStart, w, false).left(), r.ltrLeft, 1e-9);
    const QRectF m = dock::fromStartEdge(r.fromStart, w, true);
    EXPECT_NEAR(m.left(), r.rtlLeft, 1e-9);
    // Mirroring moves a rectangle and must not resize it.
    EXPECT_EQ(m.size(), r.fromStart.size());
  }
}

// Switches a live dock to right to left and checks that cells, lens, tooltip boxes, painting and
// hit testing all turn together. If one of them kept the old direction, a press would pick a slot
// other than the one drawn there.
TEST_F(DockWidgetTest, RightToLeftPaintsSlotsAndLensFromTheRightEdge) {
  FloatingNavigationBar* bar = dock->bar();
  const QRectF ltrCell = bar->cellRect(0);
  const QRectF ltrLens = bar->lensRect();
  dock->setLayoutDirection(Qt::RightToLeft);
  const QRectF pill = bar->pillRect();
  // Reflects about the pill's middle, not the widget's, so it holds wherever the pill lies inside
  // the bar. The old right edge becomes the new left one, which keeps the width positive.
  auto mirrored = [&](const QRectF& r) { return QRectF(pill.left() + pill.right() - r.right(), r.top(), r.width(), r.height()); };
  EXPECT_EQ(bar->cellRect(0), mirrored(ltrCell));
  EXPECT_EQ(bar->lensRect(), mirrored(ltrLens));
  EXPECT_EQ(bar->tooltipAt(0)->target()->geometry(), bar->cellRect(0).toAlignedRect());
  // The painted selection pill is at the right end; the left end shows the
  // pill's own colour.
  QImage image(bar->size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    bar->paintPill(p);
  }
  const QRectF lens = bar->lensRect();
  const QPoint onLens(static_cast<int>(lens.left() + 8), static_cast<int>(lens.center().y()));
  // The same height at the mirrored x, so both pixels are equally far from the pill's ends and any
  // vertical shading is the same for both.
  const QPoint offLens(static_cast<int>(pill.left() + pill.right() - onLens.x()), onLens.y());
  EXPECT_NE(image.pixel(onLens), image.pixel(offLens));
  EXPECT_EQ(bar->splitItemsPainted(), 2);
  // A press near the right edge lands on slot 0.
  const QPointF right(pill.right() - 30, pill.center().y());
  QMouseEvent press(QEvent::MouseButtonPress, right, bar->mapToGlobal(right), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(bar, &press);
  // Counted from the right edge, slot 0 covers 19.4 to 72.6 px (4 + 15.4, then one pitch), so a
  // press 30 px in is on it.
  EXPECT_EQ(bar->motion().activeIndex(), 0);
}

// Follows the lens through press and release with glass off, then on at standard quality, then on
// at ultra. The order matters: each stage releases and runs to idle before the scope changes, so
// the next press starts from a lowered lens.
TEST_F(DockWidgetTest, LiftedLensIsAGlassPaneOnlyWithGlassOn) {
  FloatingNavigationBar* bar = dock->bar();
  // Leaves the button down on purpose, so that the caller can inspect the lifted state; a matching
  // release has to follow. The 400 ms let the lift animation get close to 1 before the paint.
  auto pressAndPaint = [&](QPointF at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(bar, &press);
    clock->pumpFor(400ms);
    QImage image(bar->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    bar->paintPill(p);
  };
  auto release = [&](QPointF at) {
    QMouseEvent up(QEvent::MouseButtonRelease, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(bar, &up);
    clock->pumpUntilIdle();
  };
  const QPointF slot0 = bar->cellRect(0).center();
  pressAndPaint(slot0);
  EXPECT_GT(bar->motion().lift().value(), 0.975);
  EXPECT_EQ(bar->lensPane(), nullptr);  // glass off: the opaque pill only
  release(slot0);

  // The scope changes in place and the existing dock answers at once: its glass is there without a
  // rebuild or a pump of the clock.
  glassScope->set(true, LiquidGlassQuality::standard);
  ASSERT_NE(dock->glass(), nullptr);
  pressAndPaint(slot0);
  // Read with no pump since the paint, so it is the same lift the painted layer was scaled by.
  const double lift = bar->motion().lift().value();
  ASSERT_NE(bar->lensPane(), nullptr);
  const LiquidGlassLayer* layer = bar->lensPane()->layer();
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->rect, bar->lensRect());
  // The glass grows in with the lift. At 0.98, for instance, the expected style is the full lens
  // style scaled by 0.98, not the full one.
  EXPECT_EQ(layer->style, LiquidGlassStyle::lens(*colorScheme(bar)).scale(lift).sane());
  release(slot0);
  EXPECT_EQ(bar->motion().lift().value(), 0);
  {
    QImage image(bar->size(), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    // The pane's layer is looked at after a fresh paint, as in the lifted case, so it reflects the
    // lowered lens and not the last lifted frame.
    bar->paintPill(p);
  }
  // Lowered: no pane is drawn.
  EXPECT_EQ(bar->lensPane()->layer(), nullptr);
  EXPECT_EQ(bar->lensContentGlass(), nullptr);  // standard quality: brightened copies, no second pane

  // Ultra quality puts a second pane over the copies while lifted.
  glassScope->set(true, LiquidGlassQuality::ultra);
  pressAndPaint(slot0);
  ASSERT_NE(bar->lensContentGlass(), nullptr);
  EXPECT_TRUE(bar->lensContentGlass()->isVisible());
  // It follows the pill's swell.
  const QRectF lensOnScreen = elasticPressMatrix(bar->pillRect(), bar->motion().swell().value(),
                                                 QPointF(bar->motion().stretch().value(), 0), 16)
                                  .value_or(QTransform())
                                  .mapRect(bar->lensRect());
  // The pane is a widget with whole-pixel geometry, while the swollen lens has fractional edges.
  // It must cover the lens completely, or the rim would lack glass.
  EXPECT_TRUE(QRectF(bar->lensContentGlass()->geometry()).contains(lensOnScreen));
  // Bounds the pane from the other side: at most 4 px wider than the lens, so a pane as large as
  // the pill would not pass.
  EXPECT_LE(bar->lensContentGlass()->width(), lensOnScreen.width() + 4);
  release(slot0);
  EXPECT_FALSE(bar->lensContentGlass()->isVisible());
}

// Checks the dock's colours first as plain functions of a scheme, then on a live dock whose theme
// is swapped.
TEST(DockColors, InsideTintAndPillGlassFollowTheScheme) {
  const auto dark = ThemeData::make({.brightness = Brightness::dark});
  const ColorScheme& s = *dark->colorScheme();
  const Color bright = dockItemTint(s, true);
  // Under the lens the dark scheme's primary is brightened by 1.33 per channel and capped at 1:
  // 0.6 becomes 0.798, and 0.8 would be 1.064 and becomes 1. Alpha stays. The light scheme keeps
  // primary as it is, and so does an item outside the lens.
  EXPECT_NEAR(bright.red, std::min(1.0, s.primary.red * 1.33), 1e-6);
  EXPECT_NEAR(bright.blue, std::min(1.0, s.primary.blue * 1.33), 1e-6);
  EXPECT_EQ(bright.alpha, s.primary.alpha);
  const auto light = ThemeData::make({.brightness = Brightness::light});
  EXPECT_EQ(dockItemTint(*light->colorScheme(), true), light->colorScheme()->primary);
  EXPECT_EQ(dockItemTint(s, false), s.primary);
  EXPECT_NEAR(lensShadows(s, 1)[0].color.alpha, 3 * 0.055, 1e-6);

  // A dock under a dark theme gets the dark pill, also after the theme
  // changes under it.
  ScopedVirtualClock clock;
  QWidget root;
  root.resize(400, 200);
  auto* theme = new Theme(&root, light);
  new LiquidGlassScope(&root, true, LiquidGlassQuality::standard);
  auto* dock = new NavigationDock(&root);
  dock->setGeometry(0, 100, 400, 91);
  ASSERT_NE(dock->glass(), nullptr);
  EXPECT_EQ(dock->glass()->glassStyle(), LiquidGlassStyle::pill(*light->colorScheme()));
  // No clock is pumped before the check, so the glass has to take the new scheme within this call.
  theme->setData(dark);
  EXPECT_EQ(dock->glass()->glassStyle(), LiquidGlassStyle::pill(s));
}

// A page in one flat colour.
class DockTestPage : public View {
 public:
  using View::View;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(255, 0, 0));
  }
};

// Renders the dock over a pure red page, once per theme, and reads one pixel of the empty pill. If
// the pill were opaque, or the page missing from the capture, the pixel would be close to neutral.
TEST(DockGlass, PillShowsThePageBehindItInBothThemes) {
  ScopedVirtualClock clock;
  for (Brightness b : {Brightness::light, Brightness::dark}) {
    QWidget outer;
    outer.resize(400, 200);
    new Theme(&outer, ThemeData::make({.brightness = b}));
    auto* host = new LiquidGlassHost(&outer);
    host->setGlassEnabled(true);
    host->setGeometry(0, 0, 400, 200);
    auto* page = new DockTestPage();
    host->setChild(page);
    new LiquidGlassScope(page, true, LiquidGlassQuality::standard);
    page->setGeometry(0, 0, 400, 200);
    auto* dock = new NavigationDock(page);
    dock->setDestinations({{Glyphs::search(), "One"}, {Glyphs::edit(), "Two"}});
    dock->setGeometry(0, 100, 400, 91);
    QImage image(outer.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    outer.render(&image);
    // On the pill, away from the lens and the items: the red page shows
    // through the frost (the frame itself brings no window colour along).
    const QPoint probe = (dock->pillRect().topRight() + QPointF(-20, 12)).toPoint() + dock->pos();
    const QColor c = image.pixelColor(probe);
    // The page has no green, while white and grey have as much green as red. An excess of red over
    // 80 can therefore come from the page and not from the frost or the white image fill.
    EXPECT_GT(c.red() - c.green(), 80) << static_cast<int>(b) << " " << c.name().toStdString();
  }
}


// A page of one flat grey, for reading shadows off it.
class FlatPage : public View {
 public:
  explicit FlatPage(int grey) : grey_(grey) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(grey_, grey_, grey_));
  }

 private:
  int grey_;
};

// Without glass the pill's shadow fades into the page above and below it,
// well past the dock's own box, instead of stopping at an edge.
TEST(DockShadow, FadesIntoThePageBeyondTheDocksBoxInBothThemes) {
  ScopedVirtualClock clock;
  for (Brightness b : {Brightness::light, Brightness::dark}) {
    SCOPED_TRACE(b == Brightness::dark ? "dark" : "light");
    QWidget outer;
    outer.resize(400, 320);
    new Theme(&outer, ThemeData::make({.brightness = b}));
    const int pageGrey = 239;
    auto* page = new FlatPage(pageGrey);
    page->setParent(&outer);
    page->setGeometry(outer.rect());
    new LiquidGlassScope(page, false, LiquidGlassQuality::standard);
    auto* dock = new NavigationDock(page);
    dock->setDestinations({{Glyphs::search(), "One"}, {Glyphs::edit(), "Two"}});
    dock->setGeometry(0, 120, 400, 91);
    outer.show();
    clock->pumpUntilIdle();
    // One channel is enough because the page has equal red, green and blue.
    const auto greyAt = [&](const QImage& image, int x, int y) { return qGreen(image.pixel(x, y)); };
    const auto render = [&] {
      QImage image(outer.size(), QImage::Format_RGB32);
      image.fill(Qt::white);
      outer.render(&image);
      return image;
    };
    // Walks outward from the pill along its centre column, down for sign +1 and up for -1, from
    // `from` to `to` px. The shade must still be visible at the start, never darken again, and
    // lighten by at most 2 levels a pixel, so a cut-off edge shows up as a jump.
    const auto expectFade = [&](const QImage& image, const QRectF& pill, int sign, int from, int to) {
      const int x = static_cast<int>(pill.center().x());
      // The first pixel row outside the pill in either direction. QRectF's bottom() is y + height,
      // already one past the last row, whereas top() is the first row inside, hence the - 1.
      const int edge = sign > 0 ? static_cast<int>(pill.bottom()) : static_cast<int>(pill.top()) - 1;
      int last = greyAt(image, x, edge + sign * from);
      EXPECT_LT(last, pageGrey) << "shade " << from << " px out";
      for (int d = from + 1; d <= to; ++d) {
        const int g = greyAt(image, x, edge + sign * d);
        EXPECT_GE(g, last) << d << " px out: it only lightens";
        EXPECT_LE(g - last, 2) << d << " px out: no step";
        last = g;
      }
      EXPECT_GE(greyAt(image, x, edge + sign * 60), pageGrey - 1) << "gone 60 px out";
    };
    QImage image = render();
    const QRectF pill = dock->pillRect().translated(dock->pos());
    // Below (past the narrow shadow's steep rim), where the pill's box ended
    // at 10 px; above, beyond the dock's 8 px top gap.
    expectFade(image, pill, +1, 8, 30);
    // Twelve px out is already above the dock: with the dock at y = 120 the pill starts at 128, so
    // the walk begins at row 127 - 12 = 115.
    expectFade(image, pill, -1, 12, 30);
    // A press on the shade above the dock is the page's.
    EXPECT_EQ(page->childAt(QPoint(200, dock->y() - 10)), nullptr);

    // The dock slides down: the shade goes with it.
    dock->move(0, 160);
    image = render();
    expectFade(image, dock->pillRect().translated(dock->pos()), +1, 8, 30);
    // pill still holds the position before the move. Its top was at 128, so this reads row 108,
    // which is 60 px above the pill's new top at 168 and must be page grey again.
    EXPECT_GE(greyAt(image, 200, static_cast<int>(pill.top()) - 20), pageGrey - 1) << "nothing left behind";

    dock->hide();
    // The shadow reaches outside the dock's box, so it has to be hidden along with the dock or it
    // would stay on the page.
    EXPECT_FALSE(dock->shadow()->isVisible());
  }
}

// A bright, busy page: what makes glass in a dark scheme hard to read on.
class BrightBackdrop : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QLinearGradient g(0, 0, width(), 0);
    g.setColorAt(0, QColor(0xF4, 0x8F, 0xB1));
    g.setColorAt(0.5, QColor(0x81, 0xD4, 0xFA));
    g.setColorAt(1, QColor(0xA5, 0xD6, 0xA7));
    p.fillRect(rect(), g);
    p.setPen(QColor(0x30, 0x30, 0x30));
    for (int y = 4; y < height(); y += 13) p.drawText(4, y + 10, "Page content under the dock, page content under it");
  }
};

// Averages each channel over the area and returns it in the 0 to 1 range. The area must lie inside
// the image and hold at least one pixel, since the sums are divided by the count.
Color meanColourOf(const QImage& image, const QRect& area) {
  double r = 0, g = 0, b = 0;
  int n = 0;
  // QRect's bottom() and right() are the last row and column inside, so the loops include them.
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb c = image.pixel(x, y);
      r += qRed(c);
      g += qGreen(c);
      b += qBlue(c);
      ++n;
    }
  return Color{1, static_cast<float>(r / n / 255), static_cast<float>(g / n / 255), static_cast<float>(b / n / 255)};
}

// With glass on, what the unselected labels sit on (the frosted page with the
// dock's veil) keeps them at 4.5:1 in both schemes, sampled from the render.
TEST(DockGlassLegibility, UnselectedLabelsMeetFourAndAHalfToOneOverABrightPage) {
  for (const Brightness b : {Brightness::dark, Brightness::light}) {
    // Created anew for each scheme and before root, so it outlives the widgets of its own round.
    ScopedVirtualClock clock;
    const ThemePtr theme = ThemeData::make({.brightness = b});
    QWidget root;
    new Theme(&root, theme);
    root.resize(400, 160);
    auto* host = new LiquidGlassHost(&root);
    new LiquidGlassScope(host, true, LiquidGlassQuality::standard);
    host->setGlassEnabled(true);
    host->setGeometry(root.rect());
    auto* page = new BrightBackdrop();
    host->setChild(page);
    auto* dock = new NavigationDock(page);
    dock->setGeometry(0, 40, 400, 91);
    // No glyphs or labels: the cells show only what a label is read against.
    dock->setDestinations({{nullptr, ""}, {nullptr, ""}, {nullptr, ""}, {nullptr, ""}});
    dock->setSelectedIndex(0);
    root.show();
    clock->pumpUntilIdle();
    QImage shot(root.size(), QImage::Format_ARGB32_Premultiplied);
    for (int pass = 0; pass < 2; ++pass) {  // the second paint sees the first capture
      shot.fill(Qt::black);
      root.render(&shot);
    }
    ASSERT_NE(dock->glass(), nullptr);
    // The dark glass alone lets the bright page through too strongly.
    if (b == Brightness::dark) {
      EXPECT_GT(dock->bar()->legibilityVeil(), 0.0);
    }
    // cellRect is in the bar's coordinates and the shot in root's, hence the shift. Cell 2 is two
    // slots away from the lens on slot 0, so it shows the background of an unselected label.
    const QRect cell = dock->bar()->cellRect(2).toAlignedRect().translated(dock->bar()->mapTo(&root, QPoint(0, 0)));
    // Staying 6 px inside the cell keeps its borders out of the mean.
    const Color under = meanColourOf(shot, cell.adjusted(6, 6, -6, -6));
    const double ratio = dock::contrastBetween(under, theme->colorScheme()->onSurfaceVariant);
    EXPECT_GE(ratio, 4.5) << (b == Brightness::dark ? "dark " : "light ") << under.hex();
  }
}

}  // namespace
}  // namespace quorvex::ui
