/*
 * Checks panels from colour choice to input: how a surface level is raised and coloured, how a
 * dark theme lifts its surface roles for floating panels, how outlines and focus rings are
 * painted, and how the panel widgets treat their child, presses and focus. Scopes and themes are
 * hung on a live widget and then looked up from a widget below it, so a change above can be
 * watched from inside. Painting is judged by single pixels or points of a path. Deferred deletion
 * and focus need the event loop to turn, so those tests turn it by hand.
 */
#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layer.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "tests/support/painting.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>

namespace quorvex::ui {
namespace {

using namespace std::chrono_literals;

TEST(SurfaceLevels, RaisingAndChromeAndTextForm) {
  EXPECT_EQ(raised(SurfaceLevel::page), SurfaceLevel::card);
  EXPECT_EQ(raised(SurfaceLevel::card), SurfaceLevel::block);
  EXPECT_EQ(raised(SurfaceLevel::block), SurfaceLevel::inset);
  // The top level raises to itself, so nesting panels deeper than the scale goes on giving inset
  // instead of running past the last value.
  EXPECT_EQ(raised(SurfaceLevel::inset), SurfaceLevel::inset);
  EXPECT_EQ(toString(SurfaceLevel::block), "SurfaceLevel.block");
  const auto light = defaultColorScheme(Brightness::light), dark = defaultColorScheme(Brightness::dark);
  // The two brightnesses take different roles: the highest container in light, but the low one in
  // dark.
  EXPECT_EQ(chromeSurface(*light), light->surfaceContainerHighest);
  EXPECT_EQ(chromeSurface(*dark), dark->surfaceContainerLow);
}

TEST(SurfaceScope, DefaultsToPageAndTellsOnlyOfANewLevel) {
  QWidget root;
  auto* child = new View(&root);
  // With no scope above, the lookup falls back to page instead of failing, and one step up from
  // page is card.
  EXPECT_EQ(SurfaceScope::of(child), SurfaceLevel::page);
  EXPECT_EQ(raisedSurfaceLevel(child), SurfaceLevel::card);

  // The child existed before the scope, yet its next lookup must find it. Inset raises to inset,
  // so this also meets the cap through a widget.
  auto* scope = new SurfaceScope(&root, SurfaceLevel::inset);
  EXPECT_EQ(raisedSurfaceLevel(child), SurfaceLevel::inset);
  // Counted after the scope is in place, so that a change caused by its arrival does not blur the
  // count. Setting inset again must add nothing; going to card must add exactly one.
  const int before = child->dependencyChanges();
  scope->setLevel(SurfaceLevel::inset);
  EXPECT_EQ(child->dependencyChanges(), before);
  scope->setLevel(SurfaceLevel::card);
  EXPECT_EQ(child->dependencyChanges(), before + 1);
  EXPECT_EQ(SurfaceScope::of(child), SurfaceLevel::card);
}

TEST(ElevatedScheme, DarkLiftChangesExactlyTheEightSurfaceRoles) {
  const auto dark = seededColorScheme(Brightness::dark, 0xFF3F51B5);
  const auto lifted = elevated(dark);
  // Compares the pointers: a dark scheme gives a new object. The test stops here if it does not,
  // since the comparisons below would then compare the scheme with itself.
  ASSERT_NE(lifted, dark);
  const std::set<std::string> surfaceRoles = {"surface", "surfaceDim", "surfaceBright", "surfaceContainerLowest",
                                              "surfaceContainerLow", "surfaceContainer", "surfaceContainerHigh",
                                              "surfaceContainerHighest"};
  // Roles are read through the member pointers of the role table, so a role listed there is
  // compared without being named here. Collecting names in a set makes a failure show which role
  // moved or stayed.
  std::set<std::string> changed;
  for (const auto& role : colorSchemeRoles()) {
    if (!((*dark).*role.field == (*lifted).*role.field)) changed.insert(role.name);
  }
  EXPECT_EQ(changed, surfaceRoles);
  EXPECT_EQ(lifted->brightness, Brightness::dark);
  EXPECT_EQ(lifted->surface, dark->surfaceContainer);
  EXPECT_EQ(lifted->surfaceContainer, dark->surfaceContainerHigh);
  EXPECT_EQ(lifted->surfaceContainerHigh, dark->surfaceContainerHighest);
  // Three roles take over the value of the next role up. The others are shifted in tone: d is the
  // step from surface to surfaceContainer, and e the step between the two highest containers,
  // which serves the highest role because it has no role above it to copy.
  const double d = dark->surfaceContainer.tone() - dark->surface.tone();
  const double e = dark->surfaceContainerHighest.tone() - dark->surfaceContainerHigh.tone();
  EXPECT_EQ(lifted->surfaceDim, dark->surfaceDim.shiftTone(d));
  EXPECT_EQ(lifted->surfaceContainerLow, dark->surfaceContainerLow.shiftTone(d));
  EXPECT_EQ(lifted->surfaceContainerHighest, dark->surfaceContainerHighest.shiftTone(e));
  // Each level of a floating panel shows what the next level up showed.
  EXPECT_EQ(colorOf(SurfaceLevel::page, *lifted), colorOf(SurfaceLevel::card, *dark));
  EXPECT_EQ(colorOf(SurfaceLevel::card, *lifted), colorOf(SurfaceLevel::block, *dark));

  const auto light = seededColorScheme(Brightness::light, 0xFF3F51B5);
  EXPECT_EQ(elevated(light), light);  // the same object
}

TEST(ElevatedTheme, NeverCompoundsAndIsAMarkerInLightMode) {
  const auto dark = defaultColorScheme(Brightness::dark);
  // The lifted scheme is made once, beside the normal one, and the elevated theme takes it from
  // there. That is why elevating twice below ends at the same scheme object and does not lift the
  // tones again.
  const ThemePtr darkTheme = ThemeData::make({.colorScheme = dark, .elevatedColorScheme = elevated(dark)});
  const ThemePtr once = elevated(darkTheme);
  EXPECT_EQ(once->colorScheme(), darkTheme->elevatedColorScheme());
  EXPECT_EQ(once->scaffoldBackgroundColor(), dark->surfaceContainer);  // the page colour of the lifted scheme
  EXPECT_EQ(elevated(once)->colorScheme(), once->colorScheme());
  const ThemePtr lightTheme = ThemeData::make();
  // No elevated scheme was given, so the same theme object comes back.
  EXPECT_EQ(elevated(lightTheme), lightTheme);

  // The scope: the elevated theme below, the marker found without a dependency.
  QWidget root;
  new Theme(&root, darkTheme);
  auto* sheet = new QWidget(&root);
  auto* inside = new View(sheet);
  // Asked before and after the marker is added to the sheet, with the same inner widget, so the
  // answer must come from the current tree and not from what held when the widget was made.
  EXPECT_FALSE(ElevatedSurfaceTheme::isIn(inside));
  new ElevatedSurfaceTheme(sheet);
  EXPECT_TRUE(ElevatedSurfaceTheme::isIn(inside));
  EXPECT_EQ(Theme::of(inside)->colorScheme(), darkTheme->elevatedColorScheme());
  auto* nested = new QWidget(inside);
  // A marker inside an already elevated sheet: the colours stay those of the single lift.
  new ElevatedSurfaceTheme(nested);
  EXPECT_EQ(Theme::peek(nested)->colorScheme(), darkTheme->elevatedColorScheme());
  // A new enclosing theme reaches the elevated one.
  const auto dark2 = seededColorScheme(Brightness::dark, 0xFF009688);
  // Replaces the data on the root, not on the sheet. The elevated theme below has to derive its
  // own data anew, so the inner surface becomes the new scheme's surfaceContainer.
  Theme::nearestTheme(&root)->setData(ThemeData::make({.colorScheme = dark2, .elevatedColorScheme = elevated(dark2)}));
  EXPECT_EQ(Theme::peek(inside)->colorScheme()->surface, dark2->surfaceContainer);
  // A closed sheet leaves no watcher behind that a later theme change could reach.
  delete sheet;
  // No expectation follows: the step passes by completing with the sheet, its markers and its
  // inner widgets already destroyed.
  Theme::nearestTheme(&root)->setData(darkTheme);
}

TEST(AppShape, RadiiAndOutline) {
  EXPECT_EQ(AppRadius::vertical(24, 0), (CornerRadii{24, 24, 0, 0}));
  EXPECT_EQ(AppShape::all(8).side, BorderSide::none());
  // Only the top corners are rounded: the bottom corners stay in the path.
  const QPainterPath top = AppShape::vertical(24, 0).outerPath(QRectF(0, 0, 100, 60));
  // Both points lie half a pixel inside the square bottom corners, where any rounding would cut
  // them off; (1, 1) lies in the part that a radius of 24 does cut off.
  EXPECT_TRUE(top.contains(QPointF(0.5, 59.5)));
  EXPECT_TRUE(top.contains(QPointF(99.5, 59.5)));
  EXPECT_FALSE(top.contains(QPointF(1, 1)));
  // A radius beyond half the short side is limited to it: a pill.
  const QPainterPath pill = roundedSuperellipsePath(QRectF(0, 0, 100, 20), AppRadius::all(1000));
  EXPECT_EQ(pill.boundingRect(), QRectF(0, 0, 100, 20));
  EXPECT_TRUE(pill.contains(QPointF(50, 10)));
  EXPECT_FALSE(pill.contains(QPointF(1, 1)));
  // Its ends, up to the diagonals, are circular: the octant fit at ratio 2.
  for (const QPointF& p : pill.toFillPolygon()) {
    // Keeps the right end up to its diagonals: on a circle of radius 10 a 45 degree point is 7.07
    // from the axis, so a limit of 7 stops just short of it. The flattened outline may stray 0.05
    // from the radius.
    if (p.x() > 90 && std::abs(p.y() - 10) < 7) {
      EXPECT_NEAR(std::hypot(p.x() - 90, p.y() - 10), 10, 0.05) << p.x() << "," << p.y();
    }
  }
  // A squarer corner than a circle's: at 45 degrees it stands further out.
  const QPainterPath card = roundedSuperellipsePath(QRectF(0, 0, 200, 200), AppRadius::all(40));
  EXPECT_TRUE(card.contains(QPointF(40 - 40 * 0.7071 + 0.5, 40 - 40 * 0.7071 + 0.5)));
  // A rectangle without width gives an empty path, whatever radius is asked for.
  EXPECT_TRUE(roundedSuperellipsePath(QRectF(0, 0, 0, 10), AppRadius::all(4)).isEmpty());
  // Side interpolation fades through the painting side.
  const BorderSide ring{Color::fromArgb(0xFF0000FF), 2, BorderStyle::solid, -1};
  // Halfway from no side to a 2 px blue one: the width is 1 and the alpha 0.5. The style is
  // already solid, for a side of style none would show nothing until the end.
  const BorderSide half = BorderSide::lerp(BorderSide::none(), ring, 0.5);
  EXPECT_EQ(half.style, BorderStyle::solid);
  EXPECT_DOUBLE_EQ(half.width, 1.0);
  EXPECT_NEAR(half.color.alpha, 0.5, 1e-6);
  // A solid style is not enough to paint; the width must be above zero too.
  EXPECT_FALSE((BorderSide{kBlack, 0, BorderStyle::solid, -1}).paints());
}

TEST(FocusRingSide, InsideOrStandingOff) {
  const auto scheme = defaultColorScheme(Brightness::light);
  // strokeAlign moves the middle of the stroke by align * width / 2 from the outline. With width
  // 2, -1 puts it 1 px inside, covering 0 to 2 px inwards; 2 puts it 2 px outside, covering 1 to 3
  // px outwards.
  const BorderSide inside = focusRingSide(*scheme);
  EXPECT_EQ(inside.color, scheme->primary);
  EXPECT_DOUBLE_EQ(inside.width, 2);
  EXPECT_DOUBLE_EQ(inside.strokeAlign, -1);
  EXPECT_DOUBLE_EQ(focusRingSide(*scheme, true).strokeAlign, 2);

  // Painted: inside the outline it never grows the bounds; standing off it
  // leaves a 1 px gap and lies from 1 to 3 px outside.
  QImage img(60, 60, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  {
    // The painter lives in its own block so that it has finished with the image before the pixels
    // are read.
    QPainter p(&img);
    AppShape::all(0).withSide(focusRingSide(*scheme, true)).paint(p, QRectF(10, 10, 40, 40));
  }
  // Row 30 is halfway down, so it crosses the left edge away from the corners. That edge is at x =
  // 10: pixel 9 is the gap, 8 and 7 the stroke, and 6 is clear again.
  EXPECT_EQ(qAlpha(img.pixel(9, 30)), 0);   // the gap
  EXPECT_GT(qAlpha(img.pixel(8, 30)), 200);  // the stroke
  EXPECT_GT(qAlpha(img.pixel(7, 30)), 200);
  EXPECT_EQ(qAlpha(img.pixel(6, 30)), 0);
  img.fill(Qt::transparent);
  {
    QPainter p(&img);
    AppShape::all(0).withSide(inside).paint(p, QRectF(10, 10, 40, 40));
  }
  EXPECT_EQ(qAlpha(img.pixel(9, 30)), 0);
  EXPECT_GT(qAlpha(img.pixel(10, 30)), 200);
  EXPECT_GT(qAlpha(img.pixel(11, 30)), 200);
  EXPECT_EQ(qAlpha(img.pixel(12, 30)), 0);
}

QImage surfaceRender(QWidget& w) { return testing_support::renderedOn(w, Qt::white); }

TEST(Surface, FillSideAboveContentAndClip) {
  QWidget root;
  root.resize(100, 100);
  auto* s = new Surface(&root);
  s->setGeometry(0, 0, 100, 100);
  auto* content = new QWidget();
  // Without this a plain child widget would not paint its palette colour, and the red panel would
  // show through.
  content->setAutoFillBackground(true);
  QPalette pal = content->palette();
  pal.setColor(QPalette::Window, Qt::green);
  content->setPalette(pal);
  s->setChild(content);
  s->setColor(Color::fromArgb(0xFFFF0000));
  s->setShape(AppShape::all(20).withSide({Color::fromArgb(0xFF0000FF), 4, BorderStyle::solid, -1}));
  // The side is drawn above the content, which fills the panel.
  QImage img = surfaceRender(root);
  // The 4 px side lies inside the outline, so row 1 is within it even though the content covers
  // the whole panel.
  EXPECT_EQ(QColor(img.pixel(50, 1)), QColor(Qt::blue));
  EXPECT_EQ(QColor(img.pixel(50, 50)), QColor(Qt::green));
  EXPECT_EQ(QColor(img.pixel(1, 1)), QColor(Qt::green));  // no clip: the content shows in the corner
  s->setClipBehavior(Clip::antiAlias);
  img = surfaceRender(root);
  // The corner pixel is outside the 20 px rounding, so neither the content nor the panel's own red
  // may fill it.
  EXPECT_NE(QColor(img.pixel(1, 1)), QColor(Qt::green));  // clipped to the outline
  EXPECT_NE(QColor(img.pixel(1, 1)), QColor(Qt::red));
  EXPECT_EQ(QColor(img.pixel(50, 1)), QColor(Qt::blue));
  // No theme is above the panel, so the style comes from the fallback theme, and the content
  // inherits it from the panel.
  EXPECT_EQ(s->textStyle(), textStyleOf(*Theme::fallback(), AppTextStyle::subheadline));
  EXPECT_EQ(DefaultTextStyle::of(content), s->textStyle());
}

TEST(Surface, AColouredPanelSwallowsPressesAndAPlainOneLetsThemThrough) {
  // Stands behind the panel and counts the presses that reach it.
  struct Below : QWidget {
    using QWidget::QWidget;
    int presses = 0;
    void mousePressEvent(QMouseEvent* e) override {
      ++presses;
      e->accept();
    }
  };
  Below parent;
  parent.resize(100, 100);
  auto* s = new Surface(&parent);
  s->setGeometry(0, 0, 100, 100);
  parent.show();
  auto press = [&] {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(50, 50), s->mapToGlobal(QPointF(50, 50)), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    // Qt hands a press that a widget ignores on to its parent, which is how the parent can count
    // an event sent to the panel.
    QApplication::sendEvent(s, &e);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(50, 50), s->mapToGlobal(QPointF(50, 50)), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(s, &up);
  };
  press();
  EXPECT_EQ(parent.presses, 1);
  s->setColor(Color::fromArgb(0xFFFFFFFF));
  // Setting a colour is enough to make the panel absorb; the explicit false below then wins over
  // the colour.
  EXPECT_TRUE(s->absorbsHits());
  press();
  EXPECT_EQ(parent.presses, 1);
  s->setAbsorbsHits(false);
  press();
  EXPECT_EQ(parent.presses, 2);
}

TEST(FocusRing, ShowsForAnyFocusInside) {
  QWidget root;
  auto* ring = new FocusRing(AppShape::all(8), false, &root);
  auto* edit = new QLineEdit();
  ring->setChild(edit);
  auto* other = new QLineEdit(&root);
  ring->setGeometry(0, 0, 100, 40);
  other->setGeometry(0, 50, 100, 30);
  root.show();
  QApplication::setActiveWindow(&root);
  // Focus starts outside the ring, so that the later change is known to come from the field
  // inside.
  other->setFocus(Qt::OtherFocusReason);
  QApplication::processEvents();
  EXPECT_FALSE(ring->focused());
  edit->setFocus(Qt::OtherFocusReason);  // from code, not by key
  QApplication::processEvents();
  EXPECT_TRUE(ring->focused());
  // The ring takes no focus itself; it follows the focus of what it holds.
  EXPECT_EQ(ring->focusPolicy(), Qt::NoFocus);
  other->setFocus(Qt::OtherFocusReason);
  QApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), other);
  EXPECT_FALSE(ring->focused());
}

// Both panels fill with their child (the standing-off ring 3 px in), keep
// the child they are given again, and let the one they replace go on the
// loop's next turn.
TEST(FocusRing, AndSurfaceKeepTheSameChildAndLetTheReplacedOneGoLater) {
  // The two classes are driven through function objects, so that the same steps run on both
  // although setChild is called on each concrete type.
  struct Case {
    const char* name;
    std::function<QWidget*(QWidget*)> make;
    std::function<void(QWidget*, QWidget*)> setChild;
    QRect placed;
  };
  const Case cases[] = {
      {"surface", [](QWidget* p) { return new Surface(p); },
       [](QWidget* host, QWidget* c) { static_cast<Surface*>(host)->setChild(c); }, QRect(0, 0, 100, 40)},
      {"standing-off ring", [](QWidget* p) { return new FocusRing(AppShape::all(8), true, p); },
       [](QWidget* host, QWidget* c) { static_cast<FocusRing*>(host)->setChild(c); }, QRect(3, 3, 94, 34)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget root;
    QWidget* host = c.make(&root);
    host->setGeometry(0, 0, 100, 40);
    root.show();
    auto* first = new QWidget();
    c.setChild(host, first);
    EXPECT_EQ(first->geometry(), c.placed);
    // Qt does not show a child added to a parent that is already visible, so the host has to show
    // it.
    EXPECT_TRUE(first->isVisible());
    // A QPointer turns null when its widget is destroyed, so it can be asked after the raw pointer
    // has become invalid.
    QPointer<QWidget> kept = first;
    c.setChild(host, first);
    // Runs the deletions that deleteLater has queued, which would otherwise wait for the event
    // loop. If setting the same child again had queued it, it would die here.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(kept.isNull()) << "given again, the child stays";
    EXPECT_EQ(first->parentWidget(), host);
    c.setChild(host, new QWidget());
    // Still alive right after being replaced, so code running inside the old child can return
    // before it goes.
    EXPECT_FALSE(kept.isNull());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(kept.isNull());
  }
}

TEST(ProxyDecorator, ScalesWithTheEasedDrag) {
  ScopedVirtualClock clock;
  AnimationController drag(nullptr, {.duration = 100ms});
  auto* row = new View();
  // Declared after the controller it was given, so it is destroyed first and never outlives it.
  std::unique_ptr<QWidget> decorated(commonProxyDecorator(row, drag));
  decorated->resize(200, 40);
  drag.setValue(0.0);
  EXPECT_EQ(ProxyDecoratorProvider::of(row), (ProxyDecoration{true, 0.0}));
  EXPECT_EQ(layerEffectOf(decorated.get()), nullptr);  // unscaled at rest
  drag.setValue(1.0);
  EXPECT_EQ(ProxyDecoratorProvider::of(row), (ProxyDecoration{true, 1.0}));
  const QTransform t = layerOf(decorated.get()).transform;
  // The 200 by 40 row grows by 2 percent about (100, 20): x maps to 1.02 * x - 2, which leaves 100
  // at 100.
  EXPECT_NEAR(t.m11(), 1.02, 1e-9);
  EXPECT_EQ(t.map(QPointF(100, 20)), QPointF(100, 20));  // about the centre
  drag.setValue(0.5);
  EXPECT_NEAR(ProxyDecoratorProvider::of(row)->t, 0.5, 1e-9);  // ease-in-out is symmetric
}

}  // namespace
}  // namespace quorvex::ui
