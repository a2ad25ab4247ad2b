/*
 * Builds real tonal buttons, groups, rows and chips under a themed window and reads back their
 * resolved colours, sizes and child widgets. Looks come from scopes placed on ancestor widgets, so
 * the tests set up the theme and surface scopes first and then add the widgets that look them up.
 * Input arrives through accessibility actions, direct pointer calls or synthetic mouse events.
 * Where children are replaced, deferred deletions are flushed by hand before the tree is searched,
 * because no event loop runs in between.
 */
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glass/liquid_glass_style.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/goo/goo_surface.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/layout/card.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/layout/elastic_press.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/tonal/chip.h"
#include "app/ui_toolkit/tonal/hover_mark.h"
#include "app/ui_toolkit/tonal/row_buttons.h"
#include "app/ui_toolkit/tonal/tonal_button.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "tests/support/text_recorder.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace quorvex::ui {
namespace {

// Presses a widget through its accessibility action, so no coordinates, layout or visible window
// are needed. A failed ASSERT leaves this helper but not the calling test, which is why callers
// also check their tap counters.
void tap(QWidget* w) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->actionInterface(), nullptr);
  a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// Searches all descendants, not just direct children, and returns the first match or null. Tests
// use the null result to prove that a wrapper is absent. A widget waiting for deleteLater is still
// found while it keeps its parent, so flush deferred deletions before relying on absence after a
// rebuild.
template <typename T>
T* widgetChildOf(QWidget* w) {
  for (QWidget* c : w->findChildren<QWidget*>()) {
    if (auto* t = dynamic_cast<T*>(c)) return t;
  }
  return nullptr;
}

// Members are destroyed in reverse order, so the window and the widgets it owns go before the
// virtual clock. Keep the clock first. Expected colours are read from the same theme data that the
// window installs, which keeps the tests independent of the actual colour values.
struct Root {
  ScopedVirtualClock clock;
  QWidget window;
  ThemePtr theme = ThemeData::make();
  Root() {
    new Theme(&window, theme);
    window.resize(480, 320);
  }
  const ColorScheme& scheme() const { return *theme->colorScheme(); }
};

TEST(TonalButtonTheme, GlassOnlyWhenWantedAndNotEmbedded) {
  Root r;
  // With no button theme above the widget, the answer is false rather than an error.
  EXPECT_FALSE(TonalButtonTheme::glassOf(&r.window));
  struct Case {
    bool embedded, glass, expected;
  };
  const Case cases[] = {{false, true, true}, {true, true, false}, {false, false, false}};
  for (const Case& c : cases) {
    auto* host = new View(&r.window);
    // The lookup starts from a child of the host, so it has to find the theme by walking up the
    // ancestors.
    auto* below = new View(host);
    auto* theme = new TonalButtonTheme(host, {.embedded = c.embedded, .glass = c.glass, .size = TonalButtonSize::bar});
    EXPECT_EQ(TonalButtonTheme::glassOf(below), c.expected) << c.embedded << c.glass;
    EXPECT_EQ(theme->look().glass, c.expected);
  }
}

TEST(TonalButtonTheme, StylesIconButtonsButTheirOwnBackgroundWins) {
  Root r;
  auto* host = new View(&r.window);
  // The theme is attached to the host before the buttons are made, and they pick up its section
  // size: a side of 36 and an icon of 20.
  auto* theme = new TonalButtonTheme(host, {.embedded = false, .glass = false, .size = TonalButtonSize::section});
  // Plain: a 36 square in the raised-surface colour with a 20 icon.
  auto* plain = new IconButton(new GlyphIcon(Glyphs::search()), IconButtonArgs{.onPressed = [] {}}, host);
  EXPECT_EQ(plain->resolved().fill, colorOf(SurfaceLevel::card, r.scheme()));
  EXPECT_EQ(theme->baseFill(), colorOf(SurfaceLevel::card, r.scheme()));
  EXPECT_EQ(plain->resolved().foreground, r.scheme().onSurface);
  EXPECT_EQ(plain->resolved().iconSize, 20);
  EXPECT_EQ(plain->resolved().pressLook, PressLook::none);
  EXPECT_EQ(measureWidget(plain, BoxConstraints{}.loosen()), QSizeF(36, 36));

  // On a card the plain fill moves one level up with it.
  auto* card = new View(&r.window);
  // The fill sits one level above the surrounding surface: page gives card, and card gives block.
  // Changing the scope's level afterwards must reach the existing theme without rebuilding it.
  auto* level = new SurfaceScope(card, SurfaceLevel::page);
  auto* onCard = new View(card);
  auto* cardTheme = new TonalButtonTheme(onCard, {.embedded = false, .glass = false, .size = TonalButtonSize::bar});
  EXPECT_EQ(cardTheme->baseFill(), colorOf(SurfaceLevel::card, r.scheme()));
  level->setLevel(SurfaceLevel::card);
  EXPECT_EQ(cardTheme->baseFill(), colorOf(SurfaceLevel::block, r.scheme()));

  // Only the background is set here, so this shows that a single property in the button's own
  // style overrides the theme's fill.
  ButtonStyle own;
  own.backgroundColor = constantStateValue(r.scheme().tertiary);
  auto* owned = new IconButton(new GlyphIcon(Glyphs::search()),
                               IconButtonArgs{.onPressed = [] {}, .style = std::make_shared<const ButtonStyle>(own)},
                               host);
  EXPECT_EQ(owned->resolved().fill, r.scheme().tertiary);

  // Disabled content is onSurface at 38 %.
  auto* off = new IconButton(new GlyphIcon(Glyphs::search()), IconButtonArgs{}, host);
  EXPECT_EQ(off->resolved().foreground, r.scheme().onSurface.opacity38());
}

TEST(TonalButtonTheme, GooAndGlassLooksGiveEachIconButtonItsPane) {
  Root r;
  // Both goo and glass are available here, since the theme asks for glass inside a goo surface.
  // Goo wins, so glassOf is false, and the button's own fill has alpha 0 with a goo pane among its
  // descendants.
  auto* goo = new GooSurface(&r.window);
  auto* gooHost = new View(goo);
  auto* gooTheme = new TonalButtonTheme(gooHost, {.embedded = false, .glass = true, .size = TonalButtonSize::bar});
  EXPECT_TRUE(gooTheme->look().goo);
  EXPECT_FALSE(TonalButtonTheme::glassOf(gooHost));
  auto* gooButton = new IconButton(new GlyphIcon(Glyphs::search()), {.onPressed = [] {}}, gooHost);
  EXPECT_NE(widgetChildOf<GooPane>(gooButton), nullptr);
  EXPECT_EQ(gooButton->resolved().fill.alpha, 0);

  // This host hangs off the window, outside the goo surface, so the same theme arguments now give
  // glass.
  auto* glassHost = new View(&r.window);
  new TonalButtonTheme(glassHost, {.embedded = false, .glass = true, .size = TonalButtonSize::bar});
  auto* glassButton = new IconButton(new GlyphIcon(Glyphs::search()), {.onPressed = [] {}}, glassHost);
  auto* pane = widgetChildOf<LiquidGlass>(glassButton);
  ASSERT_NE(pane, nullptr);
  EXPECT_TRUE(glassButton->resolved().ringStandsOff);
  EXPECT_EQ(pane->glassStyle(), LiquidGlassStyle::regular(r.scheme()));
  glassButton->setSelected(true);
  // The pane is looked up again after the selection changes, so the check does not depend on the
  // earlier pointer still being the button's pane.
  EXPECT_EQ(widgetChildOf<LiquidGlass>(glassButton)->glassStyle(), LiquidGlassStyle::tinted(r.scheme(), r.scheme().primary));
}

TEST(TonalButton, WithoutAnActionItIsDimmedAndDoesNotSwell) {
  Root r;
  auto* on = new TonalButton(TonalButtonSize::bar, Glyphs::search(), "Search", [] {}, &r.window);
  auto* off = new TonalButton(TonalButtonSize::bar, Glyphs::search(), "Search", nullptr, &r.window);
  EXPECT_TRUE(on->press()->pressEnabled());
  EXPECT_FALSE(off->press()->pressEnabled());
  EXPECT_EQ(on->press()->child(), on->pill());
  // A missing action leaves the pill's colour alone; the dimming is in the foreground, at 38 %
  // opacity, and the press effect is switched off.
  EXPECT_EQ(off->pill()->color(), colorOf(SurfaceLevel::card, r.scheme()));
  EXPECT_EQ(on->button()->resolved().foreground, r.scheme().onSurface);
  EXPECT_EQ(off->button()->resolved().foreground, r.scheme().onSurface.opacity38());
  // Embedded: the button's own fill is clear, the pill shows through.
  EXPECT_EQ(on->button()->resolved().fill.alpha, 0);
  // Loose constraints let the button choose its own size. The bar side of 44 is checked as a lower
  // bound in both directions.
  const QSizeF s = measureWidget(on, BoxConstraints{}.loosen());
  EXPECT_GE(s.height(), 44);
  EXPECT_GE(s.width(), 44);
}

// The group tracks one pressed pointer at a time. The first half calls its pointer methods
// directly to test the tracking rules, and the second half sends mouse events to a child button to
// test that they reach those rules.
TEST(TonalButtonGroup, OnGlassOnePaneFollowsTheFirstPrimaryPointer) {
  Root r;
  auto* host = new View(&r.window);
  new TonalButtonTheme(host, {.embedded = false, .glass = true, .size = TonalButtonSize::bar});
  auto* group = new TonalButtonGroup(
      TonalButtonSize::bar,
      [](QWidget* row) {
        return std::vector<QWidget*>{new IconButton(new GlyphIcon(Glyphs::search()), {.onPressed = [] {}}, row),
                                     new IconButton(new GlyphIcon(Glyphs::copy()), {.onPressed = [] {}}, row)};
      },
      host);
  ASSERT_NE(group->glassPane(), nullptr);
  // Inside the group the buttons are embedded, so not glass themselves.
  EXPECT_FALSE(TonalButtonTheme::glassOf(group->row()));
  // A press with the right button is not tracked, so the same pointer id can still start a press
  // with the left one.
  group->pointerDown(1, Qt::RightButton);
  EXPECT_EQ(group->pressedPointer(), std::nullopt);
  group->pointerDown(1, Qt::LeftButton);
  // Pointer 2 arrives while 1 is held and is ignored. Its release must not end the press either:
  // the pane stays pressed until pointer 1 goes up.
  group->pointerDown(2, Qt::LeftButton);
  EXPECT_EQ(group->pressedPointer(), 1);
  EXPECT_TRUE(group->glassPane()->pressed());
  group->pointerUp(2);
  EXPECT_EQ(group->pressedPointer(), 1);
  group->pointerUp(1);
  EXPECT_EQ(group->pressedPointer(), std::nullopt);
  EXPECT_FALSE(group->glassPane()->pressed());

  // Mouse presses on a button reach the group on their way (touches arrive
  // as presses made from them).
  QWidget* button = group->row()->children()[0];
  // Sends the event straight to the button, bypassing hit testing. As in Qt's own events, the held
  // buttons describe the state after the event: a press includes its button, a release no longer
  // does.
  auto mouse = [&](QEvent::Type type, Qt::MouseButton which, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(4, 4), button->mapToGlobal(QPointF(4, 4)), which, held, Qt::NoModifier);
    QApplication::sendEvent(button, &e);
  };
  mouse(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton);
  EXPECT_EQ(group->pressedPointer(), std::nullopt);
  mouse(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton);
  mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
  // Presses from the mouse are tracked under pointer id 0, which is distinct from having no
  // pointer at all.
  EXPECT_EQ(group->pressedPointer(), 0);
  EXPECT_TRUE(group->glassPane()->pressed());
  mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(group->pressedPointer(), std::nullopt);
}

TEST(TonalButtonGroup, TakesNewChildrenAfterItIsBuilt) {
  Root r;
  // Guarded pointers turn null when a button is deleted, which lets the test tell hidden from
  // gone. Entries accumulate over the builds: index 0 is the first button, 1 to 3 the second set
  // and 4 the last one.
  std::vector<QPointer<QWidget>> made;
  const auto buttons = [&](int n) {
    // The builder holds its count by value but the list by reference, so the list has to outlive
    // each call to it.
    return [&made, n](QWidget* row) {
      std::vector<QWidget*> out;
      for (int i = 0; i < n; ++i) {
        out.push_back(new IconButton(new GlyphIcon(Glyphs::search()), {.onPressed = [] {}}, row));
        made.emplace_back(out.back());
      }
      return out;
    };
  };
  auto* group = new TonalButtonGroup(TonalButtonSize::bar, buttons(1), &r.window);
  r.window.show();
  EXPECT_EQ(group->mark(), nullptr);
  QPointer<QWidget> first = made[0];

  group->setChildren(buttons(3));
  ASSERT_EQ(group->row()->children().size(), 3u);
  EXPECT_TRUE(first && first->isHidden());  // out of the row now, deleted after the event
  // Three bar buttons of 44 give 132. The old button still exists at this point but must not add
  // to the width.
  EXPECT_EQ(group->measure(BoxConstraints{}.loosen()).width(), 3 * 44);
  ASSERT_NE(group->mark(), nullptr);
  // Restyled wrappers and the old child go on the next turn of the loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(first);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NE(widgetChildOf<HoverSlot>(made[i]), nullptr) << i;
    EXPECT_EQ(widgetChildOf<ElasticHover>(made[i]), nullptr) << i;
  }

  // Back to one: the mark made earlier rests, the button lifts the group.
  HoverMark* mark = group->mark();
  group->setChildren(buttons(1));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The mark object is kept when the group shrinks, but the remaining button no longer finds it
  // through its scope. That is why it gets the elastic hover instead of a slot, as in a group
  // built with one button.
  EXPECT_EQ(group->mark(), mark);
  EXPECT_EQ(HoverMarkScope::maybeOf(made[4]), nullptr);
  EXPECT_EQ(widgetChildOf<HoverSlot>(made[4]), nullptr);
  EXPECT_NE(widgetChildOf<ElasticHover>(made[4]), nullptr);
  // The surviving button starts at the left edge, so the removed ones leave no gap in the row.
  EXPECT_EQ(group->row()->children()[0]->geometry().left(), 0);
}

TEST(TonalButtonGroup, TakesTheLookOfANewPlace) {
  Root r;
  auto* plain = new View(&r.window);
  auto* glassy = new View(&r.window);
  new TonalButtonTheme(glassy, {.embedded = false, .glass = true, .size = TonalButtonSize::bar});
  auto* group = new TonalButtonGroup(
      TonalButtonSize::bar,
      [](QWidget* row) {
        return std::vector<QWidget*>{new IconButton(new GlyphIcon(Glyphs::search()), {.onPressed = [] {}}, row),
                                     new IconButton(new GlyphIcon(Glyphs::copy()), {.onPressed = [] {}}, row)};
      },
      plain);
  r.window.show();
  ASSERT_EQ(group->glassPane(), nullptr);
  // A guarded pointer to one button proves that changing places moves the existing buttons;
  // rebuilding them would leave it null or outside the new pane.
  QPointer<QWidget> button = group->row()->children()[0];

  // Qt hides a widget when its parent changes, so it has to be shown again. One frame is then
  // pumped before the new look is read.
  group->setParent(glassy);
  group->show();
  r.clock->pump(std::chrono::milliseconds(16));
  ASSERT_NE(group->glassPane(), nullptr);
  EXPECT_TRUE(button && group->glassPane()->isAncestorOf(button));  // the same buttons, moved over
  // The newly made pane must also be wired to pointer tracking, not merely be present.
  group->pointerDown(1, Qt::LeftButton);
  EXPECT_TRUE(group->glassPane()->pressed());
  group->pointerUp(1);

  // The way back is tested too: the pane goes away, and the same button ends up under the press
  // wrapper again.
  group->setParent(plain);
  group->show();
  r.clock->pump(std::chrono::milliseconds(16));
  EXPECT_EQ(group->glassPane(), nullptr);
  EXPECT_TRUE(button && group->press()->isAncestorOf(button));
}

TEST(RowButtons, MoreActionShowsTheChevronOnlyWithoutTrailing) {
  Root r;
  int taps = 0;
  // With no trailing widget the chevron fills that place, so both accessors return the same
  // object. A supplied widget replaces it, and the chevron is then null.
  auto* plain = new MoreActionButton("More", [&] { ++taps; }, nullptr, &r.window);
  ASSERT_NE(plain->chevron(), nullptr);
  EXPECT_EQ(plain->trailing(), plain->chevron());
  EXPECT_TRUE(plain->chevron()->glyph()->mirrorInRtl);
  auto* value = new StyledText("Automatic");
  auto* withValue = new MoreActionButton("Mode", [] {}, value, &r.window);
  EXPECT_EQ(withValue->chevron(), nullptr);
  EXPECT_EQ(withValue->trailing(), value);
  EXPECT_EQ(withValue->card()->args().radius, 24);
  // At least 56 high plus 4 above and below.
  EXPECT_GE(measureWidget(plain, BoxConstraints{0, 400, 0, BoxConstraints::kInfinity}).height(), 64);
  tap(plain->card());
  EXPECT_EQ(taps, 1);
  auto* disabled = new MoreActionButton("More", nullptr, nullptr, &r.window);
  EXPECT_FALSE(disabled->card()->enabled());
}

TEST(RowButtons, DetailButtonKeepsItsPlaceWithoutAnAction) {
  Root r;
  auto* off = new DetailButton(detailEditGlyph(), "Edit", nullptr, &r.window);
  // The size stays 48 by 48 without an action, so a row keeps its alignment when editing is
  // unavailable.
  EXPECT_EQ(measureWidget(off, BoxConstraints{}.loosen()), QSizeF(48, 48));
  EXPECT_FALSE(off->button()->enabled());
  EXPECT_EQ(off->button()->resolved().foreground, r.scheme().onSurface.opacity38());
  EXPECT_FALSE(detailEditGlyph()->mirrorInRtl);
}

TEST(Chip, DeletableWinsOverSelectedAndPressed) {
  Root r;
  int deleted = 0, pressed = 0;
  // Both callbacks and the selected flag are given. Deleting wins: the card is unselected, the
  // cross appears, and a tap reaches the delete callback alone.
  auto* chip = new Chip("Keyword", [&] { ++deleted; }, [&] { ++pressed; }, true, &r.window);
  EXPECT_FALSE(chip->card()->args().selected);
  EXPECT_NE(chip->cross(), nullptr);
  EXPECT_EQ(chip->card()->colors().fill, colorOf(SurfaceLevel::card, r.scheme()));
  tap(chip->card());
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(pressed, 0);
  EXPECT_EQ(measureWidget(chip, BoxConstraints{}.loosen()).height(), 36);

  // With no delete callback the same selected flag takes effect, giving the primary fill and no
  // cross.
  auto* selected = new Chip("Filter", nullptr, [&] { ++pressed; }, true, &r.window);
  EXPECT_EQ(selected->card()->colors().fill, r.scheme().primary);
  EXPECT_EQ(selected->cross(), nullptr);
}

TEST(Chip, AStaticChipKeepsItsColoursAndTakesNoTap) {
  Root r;
  auto* still = new Chip("Tag", nullptr, nullptr, false, &r.window);
  auto* live = new Chip("Tag", nullptr, [] {}, false, &r.window);
  EXPECT_TRUE(still->look().isStatic);
  // Having no action does not dim a chip, unlike a tonal button: its colours equal those of a
  // pressable one, although its card is disabled.
  EXPECT_EQ(still->card()->colors(), live->card()->colors());
  EXPECT_FALSE(still->card()->enabled());
}

TEST(Chip, ALongLabelGivesWayToTheCross) {
  Root r;
  // 200 wide letters cannot fit in 160, so the label has to shrink while the cross keeps its full
  // size of 16 by 16.
  auto* chip = new Chip(QString(200, 'w'), [] {}, nullptr, false, &r.window);
  chip->setGeometry(0, 0, 160, 36);
  r.window.show();
  ASSERT_NE(chip->cross(), nullptr);
  const QRect cross = chip->cross()->geometry();
  EXPECT_EQ(cross.size(), QSize(16, 16));
  // QRect::right() is the last column inside the rectangle, left + width − 1, so this bound leaves
  // at least 5 clear columns between label and cross.
  EXPECT_LE(chip->label()->geometry().right(), cross.left() - 6);
  EXPECT_GT(cross.left(), 0);
}

TEST(TonalChip, WidthOfIsTheMeasuredLabelPlus12AndCached) {
  Root r;
  new MeasureScope(&r.window, Measure::of(&r.window, 1.0));
  Measure& m = MeasureScope::of(&r.window);
  const double w = TonalChip::widthOf(&r.window, "ab");
  // The count is taken after the first call. Measuring the same text directly and asking for the
  // width again must both leave it unchanged, which shows that the result is reused.
  const int layouts = m.layoutCount();
  EXPECT_DOUBLE_EQ(w, m.computeTextSize("ab", textStyleOf(&r.window, AppTextStyle::caption1, true)).width() + 12);
  EXPECT_EQ(TonalChip::widthOf(&r.window, "ab"), w);
  EXPECT_EQ(m.layoutCount(), layouts);
  EXPECT_EQ(TonalChip::widthOf(&r.window, ""), 12);
}

TEST(TonalChip, PressableOnlyWithAnAction) {
  Root r;
  int taps = 0;
  auto* on = new TonalChip("Fast", r.scheme().primaryContainer, r.scheme().onPrimaryContainer, [&] { ++taps; },
                           &r.window);
  auto* off = new TonalChip("Slow", r.scheme().errorContainer, r.scheme().onErrorContainer, nullptr, &r.window);
  // Without an action no pressable surface is made, and the chip lets mouse events through to what
  // lies beneath and takes no focus.
  ASSERT_NE(on->surface(), nullptr);
  EXPECT_EQ(off->surface(), nullptr);
  EXPECT_TRUE(off->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(off->focusPolicy(), Qt::NoFocus);
  tap(on->surface());
  EXPECT_EQ(taps, 1);
  // A 12 pt caption at scale 1: cap height 8.4.
  EXPECT_NEAR(on->capCentered()->capHeight(), 8.4, 1e-9);
}

TEST(CapCentered, FollowsTheTextScaleAndLaysOutOnlyOnChange) {
  Root r;
  auto* scaled = new View(&r.window);
  // Copies the window's media data and changes the text scale alone, placing it before the child
  // is made. Cap height is then 12 × 1.5 × 0.7 = 12.6, and 10.5 for a font size of 10.
  MediaData media = mediaDataOf(&r.window);
  media.settings.textScale = 1.5;
  placeMediaData(scaled, media);
  auto* cap = new CapCentered(12, new StyledText("Ab"), scaled);
  EXPECT_NEAR(cap->capHeight(), 12.6, 1e-9);
  const int layouts = cap->layouts();
  // Setting the size it already has must not cause a layout, while a real change costs exactly
  // one.
  cap->setFontSize(12);
  EXPECT_EQ(cap->layouts(), layouts);
  cap->setFontSize(10);
  EXPECT_NEAR(cap->capHeight(), 10.5, 1e-9);
  EXPECT_EQ(cap->layouts(), layouts + 1);
}

TEST(MetaChip, StandsOneLevelAboveItsSurface) {
  Root r;
  auto* card = new View(&r.window);
  // The scope is on the chip's parent, so the chip's plate is block, one level above card.
  new SurfaceScope(card, SurfaceLevel::card);
  auto* chip = new MetaChip("vless", card);
  EXPECT_EQ(chip->fill(), colorOf(SurfaceLevel::block, r.scheme()));
}

// A chip made before it is placed (a detail row built off-screen) draws its
// label and plate in the theme it is shown under, not the light fallback's
// grey on the dark plate.
TEST(MetaChip, ADetachedChipTakesItsLabelColourFromWhereItIsShown) {
  // Uses its own window instead of the shared root because it needs a dark theme in place of the
  // default one.
  QWidget window;
  const ThemePtr dark = ThemeData::make({.colorScheme = seededColorScheme(Brightness::dark, 0xFF3E6FD8)});
  new Theme(&window, dark);
  new SurfaceScope(&window, SurfaceLevel::card);
  window.resize(200, 60);
  auto* chip = new MetaChip("Request");
  // The chip was built without a parent, so this is the first moment it has ancestors to take a
  // theme and surface level from.
  chip->setParent(&window);
  chip->setGeometry(10, 10, 90, 24);
  window.show();
  const ColorScheme& s = *dark->colorScheme();
  EXPECT_EQ(chip->fill(), colorOf(SurfaceLevel::block, s));
  // Guards against an empty pass: if the label were never drawn, the loop below would compare
  // nothing.
  bool drawn = false;
  for (const auto& t : testing::recordTexts(&window)) {
    if (t.text != QStringLiteral("Request")) continue;
    drawn = true;
    // rgba() reduces both colours to 8 bits per channel, so the comparison ignores differences in
    // how QColor stores them.
    EXPECT_EQ(t.color.rgba(), s.onSurfaceVariant.toQColor().rgba());
  }
  EXPECT_TRUE(drawn);
}

}  // namespace
}  // namespace quorvex::ui
