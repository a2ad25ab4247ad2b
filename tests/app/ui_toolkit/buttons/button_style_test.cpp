/*
 * Checks how a button's look is worked out and how the built widgets behave with it. A style field
 * is looked up in the button's own style, then in the enclosing theme, then in the defaults, and a
 * state-dependent field moves on when a level has no answer for the current states. Some tests do
 * this on plain style data; others add theme scopes, which merge inward, and the text scale, which
 * changes paddings and gaps. The widget tests build buttons under a Theme, check the resolved
 * colours and sizes, and drive presses through accessibility and key events.
 */
#include "app/ui_toolkit/buttons/button_style.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/buttons/tooltip.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/theme.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include <cmath>

namespace quorvex::ui {
namespace {

// Opaque and distinct, so a resolved colour tells which style it came from.
const Color kRed = Color::fromArgb(0xFFFF0000);
const Color kGreen = Color::fromArgb(0xFF00FF00);
const Color kBlue = Color::fromArgb(0xFF0000FF);

ButtonStyle styleWith(StateValue<Color> fg, std::optional<ButtonPadding> padding) {
  ButtonStyle s;
  s.foregroundColor = std::move(fg);
  s.padding = padding;
  return s;
}

TEST(ButtonStyle, ResolutionOrderForPlainAndStateDependentFields) {
  const ButtonStyle defaults = styleWith(constantStateValue(kBlue), ButtonPadding::all(3));
  const ButtonStyle theme = styleWith(constantStateValue(kGreen), ButtonPadding::all(2));
  // Set for enabled states only: unset (null) once disabled.
  const ButtonStyle ownEnabledOnly = ButtonStyle::from(kRed, {.padding = ButtonPadding::all(1)});
  const ButtonStyle ownUnset;
  struct Case {
    const char* name;
    const ButtonStyle* own;
    const ButtonStyle* theme;
    ControlStates states;
    Color foreground;
    double padding;
  };
  // In the second row the two kinds of field part ways: the own foreground has no answer for
  // disabled, so the theme's green is taken, while the own padding does not depend on states and
  // still gives 1.
  const Case cases[] = {
      {"own set", &ownEnabledOnly, &theme, {}, kRed, 1},
      {"own null for the state", &ownEnabledOnly, &theme, {ControlState::disabled}, kGreen, 1},
      {"theme set", &ownUnset, &theme, {ControlState::hovered}, kGreen, 2},
      {"only defaults", nullptr, nullptr, {ControlState::pressed}, kBlue, 3},
      {"own null, no theme", &ownEnabledOnly, nullptr, {ControlState::disabled}, kBlue, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(resolveFor(&ButtonStyle::foregroundColor, c.own, c.theme, defaults, c.states), c.foreground);
    EXPECT_EQ(resolvePlain(&ButtonStyle::padding, c.own, c.theme, defaults)->left, c.padding);
  }
  // The defaults' answer is final, even when it is none.
  ButtonStyle noDisabled = styleWith(ButtonStyle::byEnabled(kBlue, std::nullopt), std::nullopt);
  EXPECT_EQ(resolveFor(&ButtonStyle::foregroundColor, &ownUnset, nullptr, noDisabled, {ControlState::disabled}),
            std::nullopt);
}

TEST(ButtonStyle, MergeKeepsTheReceiverWholeAndNullReturnsTheSameObject) {
  auto a = std::make_shared<const ButtonStyle>(ButtonStyle::from(kRed));
  EXPECT_EQ(mergeStyles(a, nullptr).get(), a.get());
  auto b = std::make_shared<const ButtonStyle>(
      ButtonStyle::from(kGreen, {.disabledForegroundColor = kBlue, .iconSize = 16}));
  const ButtonStylePtr m = mergeStyles(a, b);
  // The receiver's foreground wins whole: disabled stays unset, not b's blue.
  EXPECT_EQ(m->foregroundColor({ControlState::disabled}), std::nullopt);
  EXPECT_EQ(m->foregroundColor({}), kRed);
  EXPECT_EQ(m->iconSize, 16);  // unset fields come from the other
  EXPECT_FALSE(m->overlayColor);
  // A value that exists but answers none would count as set and win a merge whole, as a's
  // foreground does above. With both colours absent the result must therefore be empty, so that
  // the other style can fill the field.
  EXPECT_FALSE(ButtonStyle::byEnabled(std::nullopt, std::nullopt));
}

TEST(ButtonThemeData, CopyWithNeverTouchesOutlinedAndMergeIsPerKind) {
  auto s1 = std::make_shared<const ButtonStyle>(ButtonStyle::from(kRed, {.iconSize = 10}));
  auto s2 = std::make_shared<const ButtonStyle>(ButtonStyle::from(kGreen, {.iconSize = 20, .pressLook = PressLook::none}));
  const ButtonThemeData d{.outlined = s1};
  const ButtonThemeData c = d.copyWith({.icon = s2, .text = s2, .filled = s2});
  EXPECT_EQ(c.outlined.get(), s1.get());
  EXPECT_EQ(c.icon.get(), s2.get());

  const ButtonThemeData inner{.icon = s1};
  const ButtonThemeData outer{.icon = s2, .text = s2};
  // icon is in both, so its style is merged field by field; text is only in the enclosing data and
  // is passed on as the same object; filled is in neither and stays null.
  const ButtonThemeData m = inner.merge(outer);
  EXPECT_EQ(m.icon->iconSize, 10);                  // the given data wins
  EXPECT_EQ(m.icon->pressLook, PressLook::none);    // gaps filled from the enclosing one
  EXPECT_EQ(m.text.get(), s2.get());
  EXPECT_EQ(m.filled, nullptr);
}

TEST(ButtonTheme, ScopesMergeInwardAndNestedMinIconThemesKeepInnerValues) {
  QWidget root;
  EXPECT_EQ(ButtonTheme::of(&root).get(), ButtonTheme::empty().get());
  auto* outerHost = new QWidget(&root);
  auto* outer = new ButtonTheme(outerHost, std::make_shared<const ButtonThemeData>(ButtonThemeData{
      .icon = std::make_shared<const ButtonStyle>(ButtonStyle::from(kRed, {.iconSize = 30}))}));
  auto* innerHost = new QWidget(outerHost);
  new MinIconButtonTheme(innerHost);
  auto* leaf = new QWidget(innerHost);
  // Held to the end of the test: while the old data is alive its address cannot be reused, so the
  // last check really means a new object.
  ButtonThemeDataPtr seen = ButtonTheme::of(leaf);
  EXPECT_EQ(seen->icon->iconSize, 20);  // MinIcon's own size wins
  EXPECT_EQ(seen->icon->foregroundColor({}), kRed);  // the enclosing colour stays
  EXPECT_EQ(seen->icon->tapTargetSize, TapTargetSize::shrinkWrap);

  auto* nestedHost = new QWidget(innerHost);
  new MinIconButtonTheme(nestedHost);
  EXPECT_EQ(ButtonTheme::of(new QWidget(nestedHost))->icon->iconSize, 20);

  // A new enclosing theme is merged anew.
  outer->setData(std::make_shared<const ButtonThemeData>(ButtonThemeData{
      .icon = std::make_shared<const ButtonStyle>(ButtonStyle::from(kGreen))}));
  // Nothing was done to leaf: the change in the outer scope has to reach it through the MinIcon
  // theme between them.
  EXPECT_EQ(ButtonTheme::of(leaf)->icon->foregroundColor({}), kGreen);
  EXPECT_NE(ButtonTheme::of(leaf).get(), seen.get());
}

TEST(ButtonTheme, MinIconSizeFollowsTheTextScale) {
  QWidget root;
  auto* media = new Scope<MediaSettings>(&root, std::make_shared<const MediaSettings>(MediaSettings{.textScale = 3}));
  auto* host = new QWidget(&root);
  new MinIconButtonTheme(host);
  auto* leaf = new QWidget(host);
  EXPECT_DOUBLE_EQ(*ButtonTheme::of(leaf)->icon->iconSize, 40);  // 20 × ((3 − 1) / 2 + 1)
  media->setValue(std::make_shared<const MediaSettings>(MediaSettings{.textScale = 1}));
  EXPECT_DOUBLE_EQ(*ButtonTheme::of(leaf)->icon->iconSize, 20);
  EXPECT_EQ(MinFilledButtonTheme::data().filled->padding, ButtonPadding::symmetric(8, 0));
}

TEST(ButtonPadding, ScaledPaddingInterpolatesBetweenTheThreeSets) {
  const ButtonPadding small = ButtonPadding::symmetric(24, 0), medium = ButtonPadding::symmetric(12, 0),
                      large = ButtonPadding::symmetric(6, 0);
  struct Case {
    double scale;
    double left;
  };
  // Scales 1 to 2 go from small to medium and 2 to 3 from medium to large: 1.5 gives (24 + 12) / 2
  // = 18 and 2.5 gives (12 + 6) / 2 = 9. Scales outside 1 to 3 are held at the ends, and NaN gives
  // the large set instead of a NaN padding.
  for (const Case c : {Case{0.5, 24}, Case{1, 24}, Case{1.5, 18}, Case{2, 12}, Case{2.5, 9}, Case{3, 6}, Case{7, 6},
                       Case{std::nan(""), 6}}) {
    SCOPED_TRACE(c.scale);
    EXPECT_DOUBLE_EQ(scaledPadding(small, medium, large, c.scale).left, c.left);
  }
  // Directional and side components interpolate on their own.
  const ButtonPadding p = scaledPadding(ButtonPadding::directional(12, 8, 16, 8), ButtonPadding::symmetric(4, 0),
                                        ButtonPadding::symmetric(4, 0), 1.5);
  EXPECT_DOUBLE_EQ(p.start, 6);
  EXPECT_DOUBLE_EQ(p.left, 2);
  EXPECT_EQ(p.resolve(Qt::LeftToRight).left(), 8);
  EXPECT_EQ(p.resolve(Qt::RightToLeft).left(), 2 + 8);
}

TEST(LabelButtonDefaults, UnscaledPaddingsSitJustBelowTheFirstSet) {
  const ThemePtr theme = ThemeData::make();
  const ButtonStyle text = labelButtonDefaults(*theme, LabelButtonKind::text, false, 1.0);
  EXPECT_NEAR(text.padding->left, 11.714, 0.001);
  EXPECT_NEAR(text.padding->top, 7.429, 0.001);
  // Scale 1.0 already lies a little past the first set: 23.143 is 24 − 12 / 14, a fourteenth of
  // the way from 24 to 12.
  EXPECT_NEAR(labelButtonDefaults(*theme, LabelButtonKind::filled, false, 1.0).padding->left, 23.143, 0.001);
  EXPECT_DOUBLE_EQ(labelButtonDefaults(*theme, LabelButtonKind::filled, true, 10.0).padding->end, 6);

  const ColorScheme& cs = *theme->colorScheme();
  const ButtonStyle filled = labelButtonDefaults(*theme, LabelButtonKind::filled, false, 1.0);
  EXPECT_EQ(filled.backgroundColor({}), cs.primary);
  // Disabled colours are onSurface at a low alpha, not a faded primary: 0.12 for the fill and for
  // the outline below, 0.38 for the label.
  EXPECT_EQ(filled.backgroundColor({ControlState::disabled}), cs.onSurface.withAlpha(0.12));
  EXPECT_EQ(filled.foregroundColor({ControlState::disabled}), cs.onSurface.withAlpha(0.38));
  EXPECT_TRUE(*filled.ringStandsOff);
  const ButtonStyle outlined = labelButtonDefaults(*theme, LabelButtonKind::outlined, false, 1.0);
  EXPECT_EQ(outlined.side({})->color, cs.outline);
  EXPECT_EQ(outlined.side({ControlState::disabled})->color, cs.onSurface.withAlpha(0.12));
}

TEST(StyledButton, SizesFollowDensityTapTargetAndFixedSize) {
  ButtonStyle d = iconButtonDefaults(*ThemeData::make(), false);
  d.visualDensity = VisualDensity{-2, -2};
  d.tapTargetSize = TapTargetSize::padded;
  // One density unit is 4 px, so −2 takes off 8 px: the 40 px minimum becomes 32 and the 48 px tap
  // target 40. The padding of 8 loses it only vertically, which leaves 0 there.
  const ResolvedButton r = resolveButton(nullptr, nullptr, d, {}, Qt::LeftToRight);
  EXPECT_EQ(r.tapTarget, QSizeF(40, 40));
  EXPECT_EQ(r.constraints.minWidth, 32);
  EXPECT_EQ(r.constraints.minHeight, 32);
  EXPECT_EQ(r.padding, QMarginsF(8, 0, 8, 0));  // dx never below 0, dy applied

  // The fixed size counts per axis. The height of 50 is finite and sets both minimum and maximum,
  // over the minimum of 40; an infinite width means not fixed, so the minimum of 64 and the open
  // maximum stay.
  const BoxConstraints c = buttonConstraints(QSizeF(64, 40), QSizeF(BoxConstraints::kInfinity, BoxConstraints::kInfinity),
                                             QSizeF(BoxConstraints::kInfinity, 50), VisualDensity{});
  EXPECT_EQ(c.minWidth, 64);
  EXPECT_EQ(c.maxWidth, BoxConstraints::kInfinity);
  EXPECT_EQ(c.minHeight, 50);
  EXPECT_EQ(c.maxHeight, 50);
}

TEST(StyledButton, OverlayBlendsOnlyWhenVisibleAndThenStylesItsOwnHover) {
  EXPECT_EQ(buttonFill(kRed, kBlue.withAlpha(0)), kRed);
  EXPECT_EQ(buttonFill(std::nullopt, std::nullopt), kTransparent);
  const Color half = buttonFill(kRed, kBlue.withAlpha(0.5));
  EXPECT_FLOAT_EQ(half.red, 0.5f);
  EXPECT_FLOAT_EQ(half.blue, 0.5f);
  EXPECT_FLOAT_EQ(half.alpha, 1.0f);

  ButtonStyle d = iconButtonDefaults(*ThemeData::make(), false);
  ButtonStyle own;
  own.overlayColor = [](const ControlStates& s) -> std::optional<Color> {
    return s.has(ControlState::hovered) ? std::optional<Color>(kBlue.withAlpha(0.2)) : std::nullopt;
  };
  // No state is set in this call and the overlay answers only for hovered, so resolving must ask
  // it about hover separately.
  EXPECT_TRUE(resolveButton(&own, nullptr, d, {}, Qt::LeftToRight).stylesOwnHover);
  // An overlay that is set but fully transparent shows nothing, so it does not count as a hover
  // look.
  own.overlayColor = constantStateValue(kBlue.withAlpha(0));
  EXPECT_FALSE(resolveButton(&own, nullptr, d, {}, Qt::LeftToRight).stylesOwnHover);
}

TEST(LabelButton, IconGapFollowsTheTextScaleOfItsOwnStyle) {
  for (const auto& [factor, gap] : {std::pair{1.0, 8.0}, {1.25, 7.0}, {1.5, 6.0}, {2.0, 4.0}, {3.0, 4.0}, {0.5, 8.0}}) {
    // The gap falls from 8 at factor 1 to 4 at factor 2 and is held outside that range: 1.25 gives
    // 8 − 4 × 0.25 = 7.
    EXPECT_DOUBLE_EQ(labelIconGap(factor), gap) << factor;
  }
  QWidget root;
  new Theme(&root, ThemeData::make());
  ButtonStyle own;
  TextStyle big;
  big.fontSize = 17.5;  // 17.5 / 14 = 1.25
  own.textStyle = big;
  auto* b = new FilledButton(new StyledText("Go"), new StyledText("+"), [] {},
                             std::make_shared<const ButtonStyle>(own), &root);
  EXPECT_DOUBLE_EQ(b->iconGap(), 7);
  auto* plain = new TextButton(new StyledText("Go"), new StyledText("+"), [] {}, nullptr, &root);
  EXPECT_DOUBLE_EQ(plain->iconGap(), 8);
}

TEST(IconButton, IconThemeColourCountsOnlyWhenItDiffersFromTheBrightnessDefault) {
  const Color standard = Color::fromArgb(0xDD000000);
  // An icon colour equal to the default of its brightness, as in these two calls, is treated as
  // not chosen: the field stays unset and the scheme's colour can come through.
  EXPECT_FALSE(iconButtonThemeStyle(IconStyle{standard, 24.0}, Brightness::light, nullptr)->foregroundColor);
  EXPECT_FALSE(iconButtonThemeStyle(IconStyle{kWhite, std::nullopt}, Brightness::dark, nullptr)->foregroundColor);
  const ButtonStylePtr s = iconButtonThemeStyle(IconStyle{kRed, 18.0}, Brightness::light, nullptr);
  EXPECT_EQ(s->foregroundColor({}), kRed);
  EXPECT_EQ(s->iconSize, 18);

  QWidget root;
  new Theme(&root, ThemeData::make());
  auto* host = new QWidget(&root);
  // The scope sits on host, so only the buttons placed there can see red; plain is on root and
  // falls back to the scheme. The own button shows that its style goes before the icon theme.
  new Scope<IconStyle>(host, std::make_shared<const IconStyle>(IconStyle{kRed, std::nullopt}));
  auto* themed = new IconButton(new QWidget(), {.onPressed = [] {}}, host);
  EXPECT_EQ(themed->resolved().foreground, kRed);
  auto* own = new IconButton(new QWidget(), {.onPressed = [] {}, .style = std::make_shared<const ButtonStyle>(ButtonStyle::from(kGreen))}, host);
  EXPECT_EQ(own->resolved().foreground, kGreen);
  auto* plain = new IconButton(new QWidget(), {.onPressed = [] {}}, &root);
  EXPECT_EQ(plain->resolved().foreground, Theme::peek(&root)->colorScheme()->onSurfaceVariant);
}

TEST(IconButton, OwnStyleWinsOverSizeParametersAndSelectionShowsPrimary) {
  auto style = std::make_shared<const ButtonStyle>(ButtonStyle::from(std::nullopt, {.iconSize = 16}));
  // The size and padding parameters fill only what the style leaves open, so 16 stays over 20.
  // Without a style they make one, and without parameters the given pointer comes back unchanged.
  EXPECT_EQ(IconButton::ownStyle(style, 20.0, std::nullopt)->iconSize, 16);
  EXPECT_EQ(IconButton::ownStyle(nullptr, 20.0, ButtonPadding::all(2))->padding->left, 2);
  EXPECT_EQ(IconButton::ownStyle(style, std::nullopt, std::nullopt).get(), style.get());

  QWidget root;
  new Theme(&root, ThemeData::make());
  const ColorScheme& cs = *Theme::peek(&root)->colorScheme();
  auto* icon = new QWidget();
  auto* selectedIcon = new QWidget();
  auto* b = new IconButton(icon, {.onPressed = [] {}, .selectedIcon = selectedIcon, .isSelected = true}, &root);
  EXPECT_EQ(b->resolved().foreground, cs.primary);
  EXPECT_EQ(b->resolved().iconSize, 24);
  EXPECT_TRUE(b->states().has(ControlState::selected));
  // isVisibleTo asks whether the icon would show if b did. The root is not shown in this test, so
  // isVisible would be false for both icons.
  EXPECT_TRUE(selectedIcon->isVisibleTo(b));
  EXPECT_FALSE(icon->isVisibleTo(b));
  auto* filled = new IconButton(new QWidget(), {.onPressed = [] {}, .isSelected = true, .filled = true}, &root);
  // Filled and selected turns the colours round: primary becomes the fill and the icon takes
  // onPrimary.
  EXPECT_EQ(filled->resolved().foreground, cs.onPrimary);
  EXPECT_EQ(filled->resolved().fill, cs.primary);
}

TEST(StyledButton, WithoutOnPressedIsDisabledAndIgnoresActivation) {
  ScopedVirtualClock clock;
  QWidget root;
  new Theme(&root, ThemeData::make());
  const ColorScheme& cs = *Theme::peek(&root)->colorScheme();
  int taps = 0;
  auto* off = new FilledButton(new StyledText("Off"), nullptr, nullptr, nullptr, &root);
  EXPECT_TRUE(off->states().has(ControlState::disabled));
  EXPECT_EQ(off->resolved().fill, cs.onSurface.withAlpha(0.12));
  EXPECT_EQ(off->focusPolicy(), Qt::NoFocus);
  off->accessiblePress();
  auto* on = new FilledButton(new StyledText("On"), nullptr, [&] { ++taps; }, nullptr, &root);
  EXPECT_EQ(on->resolved().fill, cs.primary);
  on->accessiblePress();
  EXPECT_EQ(taps, 1);
  // Taking the callback away disables a live button: the fill follows without any further call.
  on->setOnPressed(nullptr);
  EXPECT_EQ(on->resolved().fill, cs.onSurface.withAlpha(0.12));
  // Sent straight to the button, past the focus system, so NoFocus alone cannot stop it: the
  // disabled button has to ignore the key itself.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(on, &enter);
  EXPECT_EQ(taps, 1);
}

TEST(StyledButton, IsAnAccessibleButtonWhosePressActionTaps) {
  QWidget root;
  new Theme(&root, ThemeData::make());
  int taps = 0;
  auto* b = new OutlinedButton(new StyledText("Save"), nullptr, [&] { ++taps; }, nullptr, &root);
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::Button);
  ASSERT_NE(a->actionInterface(), nullptr);
  // Assistive tools find the action by name and then run it, so the test goes the same way instead
  // of calling accessiblePress.
  ASSERT_TRUE(a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
  a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(taps, 1);
}

TEST(StyledButton, ATooltipOfEmptyTextShowsNone) {
  QWidget root;
  new Theme(&root, ThemeData::make());
  // The option is present but holds an empty string; a check for presence alone would make a
  // tooltip with nothing in it.
  auto* b = new IconButton(new QWidget(), {.onPressed = [] {}, .tooltip = QString()}, &root);
  EXPECT_EQ(b->tooltip(), nullptr);
  auto* t = new IconButton(new QWidget(), {.onPressed = [] {}, .tooltip = QString("Close")}, &root);
  ASSERT_NE(t->tooltip(), nullptr);
  EXPECT_TRUE(t->tooltip()->options().preferBelow);
  EXPECT_EQ(t->accessibleDescription(), "Close");
}

}  // namespace
}  // namespace quorvex::ui

namespace quorvex::ui {
namespace {

// Made unparented, as builders do, then put in a themed page: sized by its
// own measure, the label keeps to one line.
TEST(StyledButton, ALabelMadeBeforeItsPageFitsTheSizeTheButtonMeasures) {
  for (const char* label : {"More", "Save", "Restore the default"}) {
    SCOPED_TRACE(label);
    QWidget root;
    new Theme(&root, ThemeData::make({.colorScheme = seededColorScheme(Brightness::light, 0xFF3E6FD8)}));
    auto* text = new StyledText(QString::fromUtf8(label));
    // Without a parent no Theme is in reach, so a size worked out now could differ from the one in
    // the page. That is why measuring comes after setParent, and why nothing kept from before it
    // may be used.
    auto* b = new OutlinedButton(text, nullptr, [] {});
    b->setParent(&root);
    const QSizeF m = measureWidget(b, BoxConstraints{});
    // Rounded up, because geometry is in whole pixels: cutting off the fraction could leave the
    // label narrower than its line and make it wrap.
    b->setGeometry(0, 0, static_cast<int>(std::ceil(m.width())), static_cast<int>(std::ceil(m.height())));
    root.show();
    // Delivers the posted layout and style events now, since no event loop runs here.
    QApplication::sendPostedEvents();
    // Measured without limits the text takes one line. A label that had wrapped would be taller
    // than this, and one squeezed by the button would be narrower.
    const QSizeF one = measureWidget(text, BoxConstraints{});
    EXPECT_GE(text->width(), std::ceil(one.width()));
    EXPECT_LE(text->height(), std::ceil(one.height()));
  }
}

}  // namespace
}  // namespace quorvex::ui
