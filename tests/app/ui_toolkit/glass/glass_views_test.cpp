/*
 * Drives the glass widgets through real Qt widget trees and checks their state, their layers and
 * the pixels they paint. Animated tests install a virtual clock and advance it by hand, so timings
 * are exact and nothing waits. Painting tests render a tree into a QImage and read single pixels,
 * and layers are inspected after that render. Child widgets are created with new and left to their
 * parent, while each root lives on the stack and takes its tree down at the end of the test.
 */
#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/layer.h"
#include "app/ui_toolkit/motion.h"
#include "tests/support/send_mouse.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace quorvex::ui {
namespace {

using namespace std::chrono_literals;

using testing_support::sendMouse;

TEST(GlassView, PressGlowRisesFollowsAndBlooms) {
  ScopedVirtualClock clock;
  QWidget root;
  root.resize(300, 100);
  auto* glass = new LiquidGlass(&root);
  glass->setGeometry(0, 0, 200, 40);
  auto* child = new QWidget();
  glass->setChild(child);
  root.show();
  EXPECT_EQ(glass->currentGlow().strength, 0);
  // The press goes to the child, yet the glass has to learn its position. The child fills the
  // glass from its origin, so both share coordinates. The event supplies where the glow sits, and
  // setPressed starts its rise.
  sendMouse(child, QEvent::MouseButtonPress, QPointF(30, 10));
  glass->setPressed(true);
  clock->pumpFor(60ms);
  EXPECT_GT(glass->press(), 0);
  EXPECT_LT(glass->press(), 1);
  clock->pumpFor(100ms);
  // 160 ms have passed in all, enough for the rise to reach exactly 1.
  EXPECT_EQ(glass->press(), 1);
  const LiquidGlassGlow held = glass->currentGlow();
  EXPECT_EQ(held.center, QPointF(30, 10));
  EXPECT_NEAR(held.strength, 0.16, 1e-9);
  // For this pane of 200 by 40 the radius is 40/√2, about 28.28.
  EXPECT_NEAR(held.radius, 40 / std::sqrt(2.0), 1e-9);
  sendMouse(child, QEvent::MouseMove, QPointF(50, 12));
  EXPECT_EQ(glass->currentGlow().center, QPointF(50, 12));
  sendMouse(child, QEvent::MouseButtonRelease, QPointF(50, 12));
  glass->setPressed(false);
  // The fade is caught midway, when the glow is still visible and already wider than while held.
  // The pointer position must outlive the release, or the glow would jump while it fades; it is
  // dropped once press is back at 0.
  clock->pumpFor(180ms);
  EXPECT_TRUE(glass->fading());
  EXPECT_GT(glass->currentGlow().radius, held.radius);
  EXPECT_EQ(glass->currentGlow().center, QPointF(50, 12));  // stays where the finger left
  clock->pumpFor(250ms);
  EXPECT_EQ(glass->press(), 0);
  EXPECT_FALSE(glass->pointer().has_value());
}

TEST(GlassView, ReducedMotionJumpsAndFixedGlowNeverAnimates) {
  ScopedVirtualClock clock;
  QWidget root;
  // The settings sit on the root, above the glass, which finds them through its ancestors.
  new Scope<MediaSettings>(&root, std::make_shared<const MediaSettings>(MediaSettings{.disableAnimations = true}));
  auto* glass = new LiquidGlass(&root);
  glass->resize(120, 40);
  glass->setPressed(true);
  // One tick of 1 ms is far shorter than the normal rise, so reaching 1 here means a jump and not
  // a fast animation.
  clock->pump(1ms);
  EXPECT_EQ(glass->press(), 1);
  glass->setPressed(false);
  clock->pump(1ms);
  EXPECT_EQ(glass->press(), 0);

  auto* fixed = new LiquidGlass(&root);
  fixed->resize(120, 40);
  const LiquidGlassGlow glow{QPointF(5, 5), 12, 0.3, 0.1};
  // An explicit glow replaces the interactive one entirely: pressing does not animate, pointer
  // positions are not recorded, and currentGlow returns what was set.
  fixed->setGlow(glow);
  fixed->setPressed(true);
  clock->pumpFor(200ms);
  EXPECT_EQ(fixed->press(), 0);
  sendMouse(fixed, QEvent::MouseButtonPress, QPointF(60, 20));
  EXPECT_FALSE(fixed->pointer().has_value());
  EXPECT_EQ(fixed->currentGlow(), glow);
}

// A clipper whose outline depends on one number, used to count how often the view rebuilds its
// path. At progress 0.5 in a 120 by 40 view it gives an ellipse of 60 by 20 in the top left
// corner. sameClipAs casts without a check, so it may only be handed another ProgressClipper.
struct ProgressClipper : PathClipper {
  explicit ProgressClipper(double p) : progress(p) {}
  double progress;
  QPainterPath clip(QSizeF size) const override {
    QPainterPath path;
    path.addEllipse(QRectF(QPointF(0, 0), size * progress));
    return path;
  }
  bool sameClipAs(const PathClipper& old) const override {
    return static_cast<const ProgressClipper&>(old).progress == progress;
  }
};

TEST(GlassView, ShapesAndClipperCache) {
  QWidget root;
  auto* glass = new LiquidGlass(&root);
  glass->resize(200, 30);
  const LiquidGlassShape round = glass->currentShape();
  ASSERT_TRUE(std::holds_alternative<LiquidGlassCorners>(round));
  // With no radius set, the corners are half the shorter side: 15 for 200 by 30, then 20 once the
  // view is 120 by 40. An explicit radius replaces this rule.
  EXPECT_EQ(std::get<LiquidGlassCorners>(round).radii, AppRadius::all(15));
  glass->resize(120, 40);
  EXPECT_EQ(std::get<LiquidGlassCorners>(glass->currentShape()).radii, AppRadius::all(20));
  glass->setBorderRadius(AppRadius::all(8));
  EXPECT_EQ(std::get<LiquidGlassCorners>(glass->currentShape()).radii, AppRadius::all(8));

  glass->setClipper(std::make_shared<ProgressClipper>(0.5));
  ASSERT_TRUE(std::holds_alternative<LiquidGlassOutline>(glass->currentShape()));
  // A repeated query must reuse the stored outline, so the count stays at 1.
  glass->currentShape();
  EXPECT_EQ(glass->outlineBuilds(), 1);
  glass->setClipper(std::make_shared<ProgressClipper>(0.5));  // same kind, same progress
  glass->currentShape();
  EXPECT_EQ(glass->outlineBuilds(), 1);
  // A changed progress makes sameClipAs return false, which is what forces the second build.
  glass->setClipper(std::make_shared<ProgressClipper>(0.7));
  glass->currentShape();
  EXPECT_EQ(glass->outlineBuilds(), 2);
}

TEST(GlassView, ZeroSizeDropsThePaneAndPaintsOverStripes) {
  QWidget root;
  root.resize(200, 100);
  auto* glass = new LiquidGlass(&root);
  glass->setGeometry(20, 20, 120, 40);
  LiquidGlassStyle style;
  // An opaque tint hides whatever lies behind, so the pane's centre at (80, 40) must show this
  // exact colour.
  style.tint = Color::fromArgb(0xFF204080);
  glass->setGlassStyle(style);
  root.show();
  QImage img(root.size(), QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  root.render(&img);
  ASSERT_NE(glass->pane().layer(), nullptr);
  EXPECT_EQ(img.pixel(80, 40), 0xFF204080);
  // No render happens between the resize and the check: the layer has to go as soon as the width
  // is zero.
  glass->resize(0, 40);
  EXPECT_EQ(glass->pane().layer(), nullptr);
}

TEST(GlassView, ShadowsPaintOutsideTheView) {
  QWidget root;
  root.resize(200, 140);
  auto* glass = new LiquidGlass(&root);
  glass->setGeometry(40, 30, 120, 60);
  glass->setBorderRadius(AppRadius::all(12));
  BoxShadow s;
  s.color = kBlack;
  s.offset = QPointF(0, 8);
  s.blurRadius = 10;
  // Qt clips a widget's painting to its own rectangle, so a shadow beyond the pane must reach the
  // picture by another way.
  glass->setShadows({s});
  root.show();
  QImage img(root.size(), QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  root.render(&img);
  // The root paints its own background over the white fill, so the reference shade is read from
  // the picture rather than assumed.
  const int background = qRed(img.pixel(100, 5));  // far above the pane
  // The pane ends at y = 90 and the shadow, moved down by 8, at 98 before blurring, so y = 96 is
  // outside the pane but well inside the shadow.
  EXPECT_LT(qRed(img.pixel(100, 96)), background - 20);  // below it
}

TEST(GlassFade, RoundsOpacityAndHidesTheChild) {
  ScopedVirtualClock clock;
  QWidget root;
  root.resize(100, 100);
  auto* fade = new LiquidGlassFade(&root);
  fade->resize(100, 100);
  auto* child = new QWidget();
  child->setAutoFillBackground(true);
  fade->setChild(child);
  root.show();
  AnimationController opacity(&root, {.value = 0.0015});
  fade->setOpacity(&opacity);
  // Opacity is rounded to a byte: 0.0015 * 255 is 0.38 and becomes 0, while 0.5 * 255 is 127.5 and
  // becomes 128. Visibility follows the rounded value, so a tiny opacity above zero already hides
  // the child.
  EXPECT_EQ(fade->alpha(), 0);
  EXPECT_FALSE(child->isVisible());
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(child);
  ASSERT_NE(a, nullptr);
  // A hidden child must also vanish for assistive tools. The same interface is read again later to
  // see the state change back.
  EXPECT_TRUE(a->state().invisible);
  // No clock tick follows, so the fade has to react within setValue itself.
  opacity.setValue(0.5);
  EXPECT_EQ(fade->alpha(), 128);
  EXPECT_TRUE(child->isVisible());
  EXPECT_FALSE(a->state().invisible);
  // The host never counts a glass fade as offscreen, whatever its alpha.
  EXPECT_EQ(glassLayerKindOf(child), GlassLayerKind::fade);
  EXPECT_FALSE(drawsOffscreen(child));
  opacity.setValue(1.0);
  EXPECT_EQ(fade->alpha(), 255);

  // A new animation moves the listener: the old one no longer reaches it.
  AnimationController other(&root, {.value = 1.0});
  fade->setOpacity(&other);
  opacity.setValue(0.0);
  EXPECT_TRUE(child->isVisible());
  other.setValue(0.0);
  EXPECT_FALSE(child->isVisible());
}

TEST(GlassFade, OffscreenRulesForOtherLayers) {
  QWidget root;
  auto* plain = new QWidget(&root);
  EXPECT_FALSE(drawsOffscreen(plain));
  // Partial opacity needs an offscreen pass, a clip alone does not, and the explicit flag forces
  // one even at full opacity.
  LayerInfo half;
  half.opacity = 0.5;
  setLayer(plain, half);
  EXPECT_TRUE(drawsOffscreen(plain));
  LayerInfo clipped;
  clipped.clip.addRect(0, 0, 10, 10);
  setLayer(plain, clipped);
  EXPECT_FALSE(drawsOffscreen(plain));
  clipped.offscreen = true;
  setLayer(plain, clipped);
  EXPECT_TRUE(drawsOffscreen(plain));
  plain->move(5, 7);
  setLayer(plain, LayerInfo{});
  // An offset view reports its translation. At the origin with an empty layer there is nothing to
  // apply, and the result is absent rather than an identity transform.
  EXPECT_EQ(glassGeometry(plain), QTransform::fromTranslate(5, 7));
  plain->move(0, 0);
  EXPECT_FALSE(glassGeometry(plain).has_value());
}

TEST(GlassVeil, NoLayerWhileTransparent) {
  QWidget root;
  root.resize(60, 60);
  auto* veil = new LiquidGlassVeil(&root);
  veil->resize(60, 60);
  AnimationController t(&root);
  // The colour is computed from the animation's value, so at 0 it is fully transparent and the
  // veil should create no layer at all.
  veil->setColor(&t, [](double v) { return std::optional<Color>(kBlack.withAlpha(0.5 * v)); });
  QImage img(root.size(), QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  // These flags leave out the window background, so the white fill survives unless the veil itself
  // paints.
  veil->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_FALSE(veil->veilLayer().has_value());
  EXPECT_EQ(img.pixel(30, 30), qRgb(255, 255, 255));
  t.setValue(1.0);
  img.fill(Qt::white);
  veil->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
  ASSERT_TRUE(veil->veilLayer().has_value());
  EXPECT_EQ(veil->veilLayer()->rect, QRectF(0, 0, 60, 60));
  // Black at alpha 0.5 over white leaves about 127.5, hence 128 with a little room for rounding.
  EXPECT_NEAR(qRed(img.pixel(30, 30)), 128, 2);
}

// Each glass view takes its child at its own rectangle at once, measures
// through it, and lets the one it replaces go on the loop's next turn; the
// host hands its child back to a caller that takes it.
TEST(GlassViews, TakeTheChildAtTheirRectAndLetTheReplacedOneGoLater) {
  // Pairs a factory with its setter so that one loop can run the same checks on four types. The
  // casts in a row are valid only because its factory builds that very type, so both must change
  // together.
  struct Case {
    const char* name;
    std::function<View*(QWidget*)> make;
    std::function<void(View*, QWidget*)> setChild;
  };
  const Case cases[] = {
      {"host", [](QWidget* p) { return new LiquidGlassHost(p); },
       [](View* v, QWidget* c) { static_cast<LiquidGlassHost*>(v)->setChild(c); }},
      {"glass", [](QWidget* p) { return new LiquidGlass(p); },
       [](View* v, QWidget* c) { static_cast<LiquidGlass*>(v)->setChild(c); }},
      {"fade", [](QWidget* p) { return new LiquidGlassFade(p); },
       [](View* v, QWidget* c) { static_cast<LiquidGlassFade*>(v)->setChild(c); }},
      {"veil", [](QWidget* p) { return new LiquidGlassVeil(p); },
       [](View* v, QWidget* c) { static_cast<LiquidGlassVeil*>(v)->setChild(c); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget root;
    View* view = c.make(&root);
    view->setGeometry(0, 0, 120, 40);
    // Without a child the view takes the smallest size the constraints allow, here 10 by 5.
    EXPECT_EQ(view->measure(BoxConstraints{10, 100, 5, 100}), QSizeF(10, 5));
    auto* first = new QWidget();
    first->setMinimumSize(30, 20);
    c.setChild(view, first);
    // The geometry is checked straight after setChild, with no event processing in between.
    EXPECT_EQ(first->geometry(), QRect(0, 0, 120, 40));
    EXPECT_EQ(first->parentWidget(), view);
    EXPECT_EQ(view->measure(BoxConstraints::loose(QSizeF(200, 200))), QSizeF(30, 20));
    QPointer<QWidget> old = first;
    // Giving the same child again must not schedule it for deletion. Deferred deletes are flushed
    // by hand because no event loop runs here, and the QPointer turns null once the widget is
    // destroyed.
    c.setChild(view, first);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(old.isNull()) << "given again, the child stays";
    c.setChild(view, new QWidget());
    // The replaced child outlives the call, so code still running inside it is not left with a
    // destroyed object.
    EXPECT_FALSE(old.isNull());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
  }
  QWidget root;
  auto* host = new LiquidGlassHost(&root);
  auto* child = new QWidget();
  host->setChild(child);
  // A taken child has no parent left to delete it, so the caller owns it from here on.
  std::unique_ptr<QWidget> taken(host->takeChild());
  EXPECT_EQ(taken.get(), child);
  EXPECT_EQ(child->parentWidget(), nullptr);
  EXPECT_EQ(host->child(), nullptr);
}

TEST(GlassScope, DefaultsGroupsAndHost) {
  QWidget root;
  auto* inner = new QWidget(&root);
  // With no scope above, glass is off but the quality already reads as ultra.
  EXPECT_FALSE(LiquidGlassScope::of(inner));
  EXPECT_EQ(LiquidGlassScope::qualityOf(inner), LiquidGlassQuality::ultra);
  EXPECT_EQ(toString(LiquidGlassQuality::standard), "LiquidGlassQuality.standard");
  // The scope is added after inner was created, and lookups must still find it.
  auto* scope = new LiquidGlassScope(&root, true, LiquidGlassQuality::standard);
  EXPECT_TRUE(LiquidGlassScope::of(inner));
  const auto before = scope->value();
  scope->set(true, LiquidGlassQuality::standard);
  EXPECT_EQ(scope->value(), before);  // unchanged: no notification
  scope->set(true, LiquidGlassQuality::ultra);
  EXPECT_EQ(LiquidGlassScope::qualityOf(inner), LiquidGlassQuality::ultra);

  // Two groups with one identity are one group; a group without one is its host.
  static const int identity = 0;
  // The address of identity is the key, not its value, so separate branches of the tree can share
  // one group. Descendants find their group through their parents.
  auto* a = new QWidget(&root);
  auto* b = new QWidget(&root);
  new LiquidGlassGroup(a, &identity);
  new LiquidGlassGroup(b, &identity);
  EXPECT_EQ(LiquidGlassGroup::groupOf(new QWidget(a)), LiquidGlassGroup::groupOf(new QWidget(b)));
  auto* c = new QWidget(&root);
  new LiquidGlassGroup(c);
  EXPECT_EQ(LiquidGlassGroup::groupOf(c), c);
  EXPECT_EQ(LiquidGlassGroup::groupOf(inner), nullptr);

  auto* host = new LiquidGlassHost(&root);
  host->resize(50, 50);
  EXPECT_EQ(glassLayerKindOf(host), GlassLayerKind::host);
  QImage img(50, 50, QImage::Format_ARGB32_Premultiplied);
  host->render(&img);
  EXPECT_EQ(host->hostLayer(), nullptr);  // disabled: no host layer
  host->setGlassEnabled(true);
  host->render(&img);
  ASSERT_NE(host->hostLayer(), nullptr);
  EXPECT_EQ(host->hostLayer()->quality, LiquidGlassQuality::ultra);
  const std::int64_t frame = glassFrameNumber();
  // The host still counts a frame when glass is off: toggling and rendering together add exactly
  // one, while the host layer disappears.
  host->setGlassEnabled(false);
  host->render(&img);
  EXPECT_EQ(host->hostLayer(), nullptr);
  EXPECT_EQ(glassFrameNumber(), frame + 1);
}

}  // namespace
}  // namespace quorvex::ui
